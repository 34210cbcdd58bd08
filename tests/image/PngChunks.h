#pragma once
// PNG chunks for tests and fuzzing: a chunk with its CRC, and CRCs mended in place
// so that a mutated header reaches the decoder instead of libpng's CRC check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline uint32_t PngCrc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
inline void AppendPngChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, PngCrc(out.data() + typeAt, 4 + data.size()) ^ 0xFFFFFFFFu);
}

// A PNG of one IHDR (the given header) and an IEND, with `idat` between when not empty.
inline std::vector<uint8_t> PngWithHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                                          const std::vector<uint8_t>& idat = {})
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBigEndian(ihdr, width);
    PutBigEndian(ihdr, height);
    ihdr.insert(ihdr.end(), {bitDepth, colorType, 0, 0, 0});
    AppendPngChunk(png, "IHDR", ihdr);
    if (!idat.empty()) AppendPngChunk(png, "IDAT", idat);
    AppendPngChunk(png, "IEND", {});
    return png;
}

// Rewrites the CRC of every whole chunk after the signature.
inline void MendPngCrcs(uint8_t* data, size_t size)
{
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                                data[at + 3];
        if (length > size - at - 12) break;
        const uint32_t crc = PngCrc(data + at + 4, 4 + size_t(length)) ^ 0xFFFFFFFFu;
        uint8_t* out = data + at + 8 + length;
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        at += 12 + size_t(length);
    }
}
