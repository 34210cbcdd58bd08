/*
 * Formats numbers with to_chars, which ignores the locale, and widens the result one character at
 * a time.
 */
#include "shell/helpers/FixedText.h"

#include <charconv>
#include <system_error>

namespace pelagor::shell {

std::string FixedZeroPadded(double value, int width, int decimals) {
    // The largest double has 309 digits before the point, so 15 decimals fit easily; a text that
    // does not fit becomes "0".
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::wstring AsciiToWide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace pelagor::shell
