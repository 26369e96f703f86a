#pragma once
// Branded<T>: adds the branding overlay to an effect class T of the
// framework: text parameters whose items become numbered text lines, a font
// choice, a logo file with placement, size, offset and opacity. Per frame,
// just before the effect program draws, the lines ("{TIME}" and "{DATE}"
// filled in) are set into the rows of the brand texture in the chosen font,
// the logo is brought up to date, and the brand uniforms are set for the brand
// functions of the common shader library.
#include "ffgl/MemoryCensus.h"
#include "ffgl/ffglqs.h"
#include "framework/Brand/BrandLines.h"
#include "framework/Brand/BrandMemory.h"
#include "framework/Brand/BrandParams.h"
#include "framework/Brand/BrandTexture.h"
#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/fonts/FontLoad.h"
#include "framework/Brand/loads/BackgroundLoads.h"
#include "framework/Brand/logo/LogoState.h"
#include "framework/Brand/logo/ScreenLogoBox.h"
#include "framework/MainRegions.h"
#include "framework/TextureUnits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fx
{
using fxbrand::TextLineEntry;
using fxbrand::TextLineSlot;

template <typename T> class Branded : public T
{
  public:
    Branded() { fxbrand::RegisterBrandMemoryCensus(); }
    ~Branded() override = default; // GL objects go in ReleaseGL only

  protected:
    void RegisterTextLines(const std::vector<TextLineEntry>& table, bool withFont,
                           int logoPlaceDefault, int fontDefault)
    {
        for (const TextLineEntry& entry : table)
        {
            if (!this->HasParam(entry.name.c_str()))
            {
                auto p = ffglqs::ParamText::Create(entry.name, entry.defaultText);
                p->SetGroup("Text");
                this->AddParam(p);
            }
            textLines.push_back(fxbrand::MakeTextLineSlot(entry));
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
            const std::vector<std::string>& names = fxbrand::FontCatalogueNames();
            int last = std::max(0, static_cast<int>(names.size()) - 1);
            auto font =
                ffglqs::ParamOption::Create("Font", names, std::clamp(fontDefault, 0, last));
            if (!textLines.empty()) font->SetGroup("Text");
            this->AddParam(font);
        }
        size_t first = this->GetParams().size();
        this->AddParam(
            ffglqs::ParamFile::Create("Logo", {"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
        this->AddParam(ffglqs::ParamOption::Create(
            "Logo_Place",
            {"Off", "With Text", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"},
            logoPlaceDefault));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Size", 1.0f, 0.1f, 4.0f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_X", 0.0f, -0.5f, 0.5f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Y", 0.0f, -0.5f, 0.5f));
        this->AddParam(ffglqs::ParamRange::Create("Logo_Opacity", 1.0f, 0.0f, 1.0f));
        const auto& ps = this->GetParams();
        for (size_t i = first; i < ps.size(); ++i)
            ps[i]->SetGroup("Logo");
    }

    // This frame's lines before "{TIME}" and "{DATE}" are filled in.
    virtual void CollectTextLines(fxbrand::TextLineList& list)
    {
        if (!textLines.empty())
        {
            for (const TextLineSlot& slot : textLines)
                list.AppendItems(TextOf(slot.name.c_str()), slot.lineCount);
            return;
        }
        list.AppendItems(singleTextName.empty() ? std::string_view()
                                                : TextOf(singleTextName.c_str()));
    }

    void SetBrandUniforms(const ffglex::FFGLShader& program) override
    {
        using namespace fxbrand;
        CollectTextLines(lines.Begin());
        lines.Finish();

        const BrandParams params = ReadBrandParams(*this);
        // An installed font not loaded yet: the lines stay in the font shown
        // before (none at first) while it loads in the background.
        const FontEntry* font = fontPick.Select(SelectFont(params.font));
        texture.EnsureTexture(kBrandTextureWidth, kBrandRowHeight, kMaxBrandLines);
        float rowTable[kMaxBrandLines * 4] = {};
        for (int k = 0; k < lines.Count(); ++k)
        {
            float w = font ? texture.SetLine(k, *font, lines.Line(k)) : 0.0f;
            BrandRow r = MakeBrandRow(k, w, kBrandTextureWidth, kBrandRowHeight, kMaxBrandLines);
            rowTable[k * 4 + 0] = r.x;
            rowTable[k * 4 + 1] = r.y;
            rowTable[k * 4 + 2] = r.z;
            rowTable[k * 4 + 3] = r.w;
        }

        UpdateLogo(logo, params.logo);

        glActiveTexture(GL_TEXTURE0 + fx::kUnitBrandTex);
        glBindTexture(GL_TEXTURE_2D, texture.Texture());
        program.Set("brandTex", static_cast<int>(fx::kUnitBrandTex));
        glActiveTexture(GL_TEXTURE0 + fx::kUnitBrandLogo);
        glBindTexture(GL_TEXTURE_2D, LogoTexture(logo));
        program.Set("brandLogo", static_cast<int>(fx::kUnitBrandLogo));
        glActiveTexture(GL_TEXTURE1);

        GLint rowLoc = program.Location("brandRow");
        if (rowLoc >= 0) glUniform4fv(rowLoc, kMaxBrandLines, rowTable);
        program.Set("brandLines", lines.Count());

        program.Set("brandLogoInfo", logo.loaded ? 1.0f : 0.0f, logo.aspect,
                    static_cast<float>(params.logoPlace), params.logoOpacity);
        program.Set("brandLogoPos", params.logoX, params.logoY, params.logoSize,
                    static_cast<float>(logo.height));
    }

    void BrandRegions(fx::MainRegionList& out) override
    {
        const fxbrand::BrandParams params = fxbrand::ReadBrandParams(*this);
        fxbrand::LogoBox box;
        const double h = out.Height();
        if (h <= 0 ||
            !fxbrand::ScreenLogoBox(logo.loaded, logo.aspect, params.logoPlace, params.logoX,
                                    params.logoY, params.logoSize, out.Width() / h, box))
            return;
        // P units to pixels: one P unit is the target's height. Every person's
        // bit: marks that reach the logo are drawn over it as everywhere.
        out.Add(box.x0 * h, box.y0 * h, box.x1 * h, box.y1 * h, 2.0, out.AllBits());
    }

    void EndBrandDraw() override
    {
        glActiveTexture(GL_TEXTURE0 + fx::kUnitBrandTex);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0 + fx::kUnitBrandLogo);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE1);
    }

    void ReleaseGL() override
    {
        texture.Release();
        fontPick.Reset();
        fxbrand::ReleaseLogoGL(logo);
        T::ReleaseGL();
    }

    // Finishes the font and logo loads the current parameters ask for, so the
    // next frame shows them (the entry point's settle call; never a frame).
    // Loads still running for instances already gone finish first, so the
    // module is at rest afterwards (they hold decode buffers while they run).
    bool SettleLoads() override
    {
        constexpr double kTimeout = 120.0;
        fxbrand::WaitBackgroundIdle(kTimeout);
        const fxbrand::BrandParams params = fxbrand::ReadBrandParams(*this);
        fontPick.Settle(fxbrand::SelectFont(params.font), kTimeout);
        fxbrand::SettleLogo(logo, params.logo, kTimeout);
        return !fontPick.Loading() && !fxbrand::LogoLoading(logo) && T::SettleLoads();
    }

    // Adds the brand rows and text lines this instance holds (memory census).
    void CountMemory(FxMemoryCensus& census) const override
    {
        T::CountMemory(census);
        ffgl::AddMemoryLine(census, "brand rows", texture.HeldBytes(), 1);
        ffgl::AddMemoryLine(census, "brand lines", lines.HeldBytes(), 1);
    }

    std::string singleTextName;
    std::vector<TextLineSlot> textLines;

  private:
    std::string_view TextOf(const char* name) const
    {
        const ffglqs::Param* p = this->FindParam(name);
        if (!p || !p->IsText()) return std::string_view();
        return static_cast<const ffglqs::ParamText*>(p)->GetText();
    }

    fxbrand::BrandLines lines;
    fxbrand::BrandTexture texture;
    fxbrand::LogoState logo;
    fxbrand::FontPick fontPick; // the font the lines are set in
};
} // namespace fx
