#pragma once
// The font choices the brand layer offers, in catalogue order.
#include <string>
#include <vector>

namespace fxbrand
{
const std::vector<std::string>& BrandFontNames();
}
