#pragma once
// Fixed-notation number text that never depends on the host's locale.
#include <string>

namespace pelagor::shell {

// Same digits as printf("%0<width>.<decimals>f") for a non-negative value.
std::string FixedZeroPadded(double value, int width, int decimals);

// Widens plain ASCII text.
std::wstring AsciiToWide(const std::string& text);

}  // namespace pelagor::shell
