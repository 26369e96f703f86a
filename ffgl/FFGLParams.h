/*
 * Gives number, switch, option, text and file parameters one base class, so callers can keep them
 * in one list and read value, default and bounds without knowing the kind. Numeric kinds differ in
 * how SetValue treats its input and in their bounds; text kinds refuse numbers and carry their
 * content beside the value. Code that needs labels or text tests the type code first and then
 * downcasts.
 */
#pragma once
// The parameter family of our SDK layer. Each parameter owns every string it
// hands to the host (name, display name, group, text value, option labels,
// file extensions), so pointers stay valid after the call returns.
#include "ffgl/FFGLTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglqs
{
class Param
{
  public:
    Param(std::string name, FFUInt32 type, float value);
    virtual ~Param() = default;

    const std::string& GetName() const { return name; }
    FFUInt32 GetType() const { return type; }
    const std::string& GetDisplayName() const { return displayName; }
    void SetDisplayName(std::string n) { displayName = std::move(n); }
    const std::string& GetGroup() const { return group; }
    void SetGroup(std::string g) { group = std::move(g); }
    bool IsVisible() const { return visible; }

    // Current value as the host sees it (range: in [min, max]; option: the
    // index). False when the value is refused (NaN).
    virtual bool SetValue(float v);
    float GetValue() const { return value; }
    float GetDefault() const { return defaultValue; }
    // These 0 to 1 bounds serve switches and text kinds unchanged; ranges override both, options
    // only the upper one.
    virtual float GetMin() const { return 0.0f; }
    virtual float GetMax() const { return 1.0f; }

    // Callers static_cast to ParamText after this test, so an object with either type code must be
    // a ParamText or derive from it.
    bool IsText() const { return type == ffgl::FF_TYPE_TEXT || type == ffgl::FF_TYPE_FILE; }

  protected:
    std::string name;
    std::string displayName;
    std::string group;
    FFUInt32 type;
    float value;
    float defaultValue;
    bool visible = true;
};

class ParamRange : public Param
{
  public:
    ParamRange(std::string name, float value, float min, float max);
    static std::shared_ptr<ParamRange> Create(std::string name, float value, float min, float max)
    {
        return std::make_shared<ParamRange>(std::move(name), value, min, max);
    }
    bool SetValue(float v) override;
    float GetMin() const override { return min; }
    float GetMax() const override { return max; }

  private:
    // May be given in either order: SetValue sorts them, while GetMin and GetMax return them as
    // passed.
    float min, max;
};

class ParamBool : public Param
{
  public:
    ParamBool(std::string name, bool value);
    static std::shared_ptr<ParamBool> Create(std::string name, bool value)
    {
        return std::make_shared<ParamBool>(std::move(name), value);
    }
    bool SetValue(float v) override;
};

class ParamOption : public Param
{
  public:
    ParamOption(std::string name, std::vector<std::string> labels, int defaultIndex);
    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                               int defaultIndex = 0)
    {
        return std::make_shared<ParamOption>(std::move(name), std::move(labels), defaultIndex);
    }
    // Rounds to the nearest index; anything outside the labels becomes 0.
    bool SetValue(float v) override;
    float GetMax() const override;
    size_t GetElementCount() const { return labels.size(); }
    // Unchecked: i must be below GetElementCount().
    const std::string& GetElementName(size_t i) const { return labels[i]; }
    // Loses no fraction, because SetValue stores whole numbers only, and 0 when there are no
    // labels.
    int GetIndex() const { return static_cast<int>(value); }

  private:
    std::vector<std::string> labels;
};

class ParamText : public Param
{
  public:
    ParamText(std::string name, std::string text, FFUInt32 type = ffgl::FF_TYPE_TEXT);
    static std::shared_ptr<ParamText> Create(std::string name, std::string text = "")
    {
        return std::make_shared<ParamText>(std::move(name), std::move(text));
    }
    // A text has no numeric value, so value stays at the 0 set by the constructor.
    bool SetValue(float) override { return false; }
    // Assigning may move the characters, so a pointer taken earlier from GetText().c_str() must
    // not be used afterwards.
    void SetText(const char* t) { text = t ? t : ""; }
    const std::string& GetText() const { return text; }
    const std::string& GetDefaultText() const { return defaultText; }

  private:
    std::string text;
    std::string defaultText;
};

class ParamFile : public ParamText
{
  public:
    ParamFile(std::string name, std::vector<std::string> extensions, std::string path = "");
    static std::shared_ptr<ParamFile> Create(std::string name, std::vector<std::string> extensions,
                                             std::string path = "")
    {
        return std::make_shared<ParamFile>(std::move(name), std::move(extensions), std::move(path));
    }
    const std::vector<std::string>& GetExtensions() const { return extensions; }

  private:
    // Stored for callers to read; SetText does not compare a path with them.
    std::vector<std::string> extensions;
};
} // namespace ffglqs
