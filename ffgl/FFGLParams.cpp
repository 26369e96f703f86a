/*
 * Turns a number from the host into the stored value of each parameter kind: ranges clamp it,
 * switches snap it to 0 or 1, options round it to a label index. Constructors set value and
 * default together, and later SetValue calls change only the value.
 */
#include "ffgl/FFGLParams.h"

#include <algorithm>
#include <cmath>

namespace ffglqs
{
Param::Param(std::string n, FFUInt32 t, float v)
    : name(std::move(n)), type(t), value(v), defaultValue(v)
{
}

bool Param::SetValue(float v)
{
    if (std::isnan(v)) return false;
    value = v;
    return true;
}

ParamRange::ParamRange(std::string n, float v, float lo, float hi)
    : Param(std::move(n), ffgl::FF_TYPE_STANDARD, v), min(lo), max(hi)
{
}

bool ParamRange::SetValue(float v)
{
    if (std::isnan(v)) return false;
    // The bounds are ordered first because std::clamp is undefined when low exceeds high; with min
    // 1 and max 0, an input of 1.5 becomes 1.
    value = std::clamp(v, std::min(min, max), std::max(min, max));
    return true;
}

ParamBool::ParamBool(std::string n, bool v)
    : Param(std::move(n), ffgl::FF_TYPE_BOOLEAN, v ? 1.f : 0.f)
{
}

bool ParamBool::SetValue(float v)
{
    if (std::isnan(v)) return false;
    // Exactly 0.5 counts as off.
    value = v > 0.5f ? 1.0f : 0.0f;
    return true;
}

ParamOption::ParamOption(std::string n, std::vector<std::string> l, int defaultIndex)
    : Param(std::move(n), ffgl::FF_TYPE_OPTION, 0.0f), labels(std::move(l))
{
    // labels is already filled here, so the index is checked against it: 5 with three labels makes
    // both value and default 0.
    SetValue(static_cast<float>(defaultIndex));
    defaultValue = value;
}

bool ParamOption::SetValue(float v)
{
    // Halves round away from zero; NaN, infinities and indices past the
    // labels select the first option.
    double r = std::isfinite(v) ? std::round(static_cast<double>(v)) : -1.0;
    value = (r >= 0.0 && r < static_cast<double>(labels.size())) ? static_cast<float>(r) : 0.0f;
    return true;
}

float ParamOption::GetMax() const
{
    // Tested for empty first, because size() - 1 would wrap to a huge unsigned number.
    return labels.empty() ? 0.0f : static_cast<float>(labels.size() - 1);
}

ParamText::ParamText(std::string n, std::string t, FFUInt32 type)
    : Param(std::move(n), type, 0.0f), text(t), defaultText(std::move(t))
{
}

ParamFile::ParamFile(std::string n, std::vector<std::string> ext, std::string path)
    : ParamText(std::move(n), std::move(path), ffgl::FF_TYPE_FILE), extensions(std::move(ext))
{
}
} // namespace ffglqs
