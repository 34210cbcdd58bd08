/*
 * Encodes bytes as Base64 in groups of three, and wide text by converting it to multibyte form
 * first.
 */
#include "receiver/link/Base64.h"

#include "platform/base/Text.h"

std::string Base64Encode(const uint8_t* bytes, size_t count) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve 8 characters.
    out.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        // Missing bytes count as zero bits. The single byte 0x4D makes group 0x4D0000, whose top
        // sextets 19 and 16 give "TQ", then "==" as padding.
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::wstring Base64Encode(const std::wstring& text) {
    std::string mb = WideToMb(text);
    std::string encoded = Base64Encode(reinterpret_cast<const uint8_t*>(mb.data()), mb.size());
    // Base64 output is pure ASCII, so widening each char keeps its value.
    return std::wstring(encoded.begin(), encoded.end());
}
