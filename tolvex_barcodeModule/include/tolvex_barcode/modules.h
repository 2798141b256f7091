#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

class Barcode1D;

// The modules of a linear symbol, left to right: true is a bar module, false a space
// module. Quiet zones are not part of it.
using Modules = std::vector<bool>;

// Number of modules that `barcode` makes of `data`: what a width check multiplies by the
// module width. Raises BarcodeException for data the symbology cannot encode.
std::size_t countModules(const Barcode1D& barcode, std::u16string_view data);

// The modules as text, "1" for a bar and "0" for a space (for messages and tests).
std::string modulesToString(const Modules& modules);

} // namespace tolvex
