#pragma once
// Branded<T>: adds the branding overlay to an effect class T of the
// framework: text parameters whose items become numbered text lines, a font
// choice, a logo file with placement, size, offset and opacity; per frame the
// lines are set into the brand texture and the brand uniforms are set for the
// brand functions of the common shader library.
#include "ffgl/ffglqs.h"
#include "framework/Brand/BrandFonts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fx
{
struct TextLineSpec
{
    std::string name;
    std::string defaultText;
    int lines = 1;
};

struct TextLineSlot
{
    std::string name;
    int lines = 1;
};

template <typename T> class Branded : public T
{
public:
    Branded() = default;
    ~Branded() override = default;

protected:
    void RegisterTextLines(const std::vector<TextLineSpec>& table, bool withFont,
                           int logoPlaceDefault, int fontDefault)
    {
        for (const TextLineSpec& spec : table)
        {
            if (!this->HasParam(spec.name.c_str()))
            {
                auto p = ffglqs::ParamText::Create(spec.name, spec.defaultText);
                p->SetGroup("Text");
                this->AddParam(p);
            }
            textLines.push_back({spec.name, std::max(spec.lines, 1)});
        }
        RegisterBrand("", "", withFont, logoPlaceDefault, fontDefault);
    }

    void RegisterBrand(const std::string& singleName, const std::string& singleDefault,
                       bool withFont, int logoPlaceDefault, int fontDefault)
    {
        this->SetBrandOverlay(true);
        singleTextName = singleName;
        if (!singleName.empty() && !this->HasParam(singleName.c_str()))
            this->AddParam(ffglqs::ParamText::Create(singleName, singleDefault));
        if (withFont && !this->HasParam("Font"))
        {
            const std::vector<std::string>& names = fxbrand::BrandFontNames();
            int last = std::max(0, static_cast<int>(names.size()) - 1);
            auto font = ffglqs::ParamOption::Create("Font", names, std::clamp(fontDefault, 0, last));
            if (!textLines.empty()) font->SetGroup("Text");
            this->AddParam(font);
        }
        size_t first = this->GetParams().size();
        this->AddParam(ffglqs::ParamFile::Create("Logo", {"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
        this->AddParam(ffglqs::ParamOption::Create(
            "Logo_Place",
            {"Off", "With Text", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"},
            logoPlaceDefault));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Size", 1.0f, 0.1f, 4.0f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_X", 0.0f, -0.5f, 0.5f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Y", 0.0f, -0.5f, 0.5f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Opacity", 1.0f, 0.0f, 1.0f));
        const auto& ps = this->GetParams();
        for (size_t i = first; i < ps.size(); ++i) ps[i]->SetGroup("Logo");
    }

    std::string singleTextName;
    std::vector<TextLineSlot> textLines;
};
} // namespace fx
