#pragma once
// Cutting code-page-936 text to a byte budget without splitting a
// double-byte character (a lead byte 0x81..0xFE always takes its trail byte).
#include <cstddef>
#include <string>

namespace pelagor::gis {

inline std::string Cp936Cut(const std::string& text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return text.substr(0, i);
}

}  // namespace pelagor::gis
