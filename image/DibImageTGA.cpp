/*
 * Decodes a Truevision TGA stream into the bitmap held by the base class. Decode only wraps
 * DecodeBody and turns thrown texts into a DecodeStopped result. DecodeBody checks the 18-byte
 * header, leaves early when only the dimensions are wanted, then creates the image, loads the
 * palette and unpacks the pixels through one scratch row. The stream is read strictly forward, so
 * the id field, colour map and pixels must be consumed or skipped in that order.
 */
#include "image/DibImageTGA.h"

#include <cstring>
#include <new>
#include <vector>

#include "image/CodecIo.h"

namespace {
// 5-5-5 value to blue, green, red, each channel times 8.
void Store555(uint16_t v, uint8_t* bgr) {
    bgr[0] = static_cast<uint8_t>((v & 31) << 3);
    // Green sits in bits 5-9: 0x03E0 >> 2 gives 0xF8. A full channel thus becomes 248, not 255,
    // and bit 15 is masked away.
    bgr[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
    bgr[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
}
}  // namespace

bool CDibImageTGA::Decode(CDibFile* file) {
    try {
        DecodeBody(file);
        return true;
    } catch (const char* text) {
        return DecodeStopped(text, DIB_TYPE_TGA);
    } catch (const std::bad_alloc&) {
        return DecodeStopped("can't allocate memory", DIB_TYPE_TGA);
    }
}

void CDibImageTGA::DecodeBody(CDibFile* f) {
    uint8_t head[18];
    if (!ReadExact(f, head, sizeof(head))) throw "Not a TGA";
    const uint8_t idLength = head[0], mapType = head[1], imageType = head[2];
    const uint32_t mapFirst = Le16(head + 3), mapLength = Le16(head + 5), mapEntryBits = head[7];
    const uint32_t width = Le16(head + 12), height = Le16(head + 14), depth = head[16];
    const uint8_t descriptor = head[17];
    // Run-length types are the raw ones plus 8, so the low two bits agree: 10 & 3 is 2, like type
    // 2.
    const uint32_t kind = imageType & 3;  // 1 mapped, 2 true colour, 3 grey
    if (imageType != 1 && imageType != 2 && imageType != 3 && imageType != 9 && imageType != 10 && imageType != 11)
        throw "Unknown TGA image type";
    if (width == 0 || height == 0 || depth == 0 || mapLength >= 257) throw "bad TGA header";
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) throw "bad TGA header";
    if ((kind != 2) != (depth == 8)) throw "bad TGA header";  // indices and greys are bytes
    const bool hasMap = mapType == 1 && mapLength > 0;
    if (hasMap && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
        throw "bad TGA header";

    // An nEscape of -1 asks for the dimensions only, so nothing is allocated and no pixel is read.
    if (m_info.nEscape == -1) {
        m_head.biWidth = static_cast<int32_t>(width);
        m_head.biHeight = static_cast<int32_t>(height);
        m_info.dwType = DIB_TYPE_TGA;
        return;
    }
    if (idLength && !f->Seek(idLength, SEEK_CUR)) throw "Not a TGA";
    if (!Create(static_cast<int32_t>(width), static_cast<int32_t>(height), depth, DIB_TYPE_TGA))
        throw "TGA Create failed";
    if (depth == 32 && !AlphaCreate()) throw "TGA Create failed";

    if (hasMap) {
        // Rounds up to whole bytes: a 15-bit entry takes 2, a 24-bit entry 3.
        const uint32_t entryBytes = (mapEntryBits + 7) / 8;
        if (kind == 1) {
            for (uint32_t i = 0; i < mapLength; ++i) {
                uint8_t e[4] = {};
                if (!ReadExact(f, e, entryBytes)) throw "corrupted TGA";
                uint8_t bgr[3] = {e[0], e[1], e[2]};
                if (entryBytes == 2) Store555(Le16(e), bgr);
                SetPaletteColor(mapFirst + i, bgr[2], bgr[1], bgr[0]);
            }
        } else if (!f->Seek(int64_t(mapLength) * entryBytes, SEEK_CUR)) {
            throw "corrupted TGA";
        }
    }
    if (kind == 3) SetGrayPalette();

    const uint32_t pixelBytes = (depth + 7) / 8;
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool runLength = imageType >= 9;
    std::vector<uint8_t> row(size_t(width) * pixelBytes);
    ByteStream in(f);
    // Run-length state carried from one row into the next.
    uint32_t packetLeft = 0;
    bool packetRepeats = false;
    uint8_t repeated[4] = {};

    for (uint32_t y = 0; y < height; ++y) {
        if (m_info.nEscape) throw "Cancelled";
        if (!runLength) {
            // A short file leaves the remaining rows black.
            std::memset(row.data(), 0, row.size());
            ReadSome(f, row.data(), row.size());
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                if (packetLeft == 0) {
                    const int h = in.Get();
                    if (h < 0) throw "corrupted TGA";
                    packetRepeats = h >= 128;
                    // The low seven bits hold the count less one: 130 repeats one pixel 3 times,
                    // while 2 announces 3 literal pixels.
                    packetLeft = packetRepeats ? uint32_t(h) - 127 : uint32_t(h) + 1;
                    if (packetRepeats) {
                        for (uint32_t b = 0; b < pixelBytes; ++b) {
                            const int v = in.Get();
                            if (v < 0) throw "corrupted TGA";
                            repeated[b] = static_cast<uint8_t>(v);
                        }
                    }
                }
                uint8_t* px = &row[size_t(x) * pixelBytes];
                if (packetRepeats) {
                    std::memcpy(px, repeated, pixelBytes);
                } else {
                    for (uint32_t b = 0; b < pixelBytes; ++b) {
                        const int v = in.Get();
                        if (v < 0) throw "corrupted TGA";
                        px[b] = static_cast<uint8_t>(v);
                    }
                }
                --packetLeft;
            }
        }
        // Image row 0 is the bottom one, so with a height of 10 the first row of a top-first file
        // goes to row 9.
        const uint32_t dibRow = topFirst ? height - 1 - y : y;
        uint8_t* dst = GetBits(dibRow);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* px = &row[size_t(x) * pixelBytes];
            switch (depth) {
                case 8: dst[x] = px[0]; break;
                case 15:
                case 16: Store555(Le16(px), dst + size_t(x) * 3); break;
                case 24: std::memcpy(dst + size_t(x) * 3, px, 3); break;
                case 32:
                    std::memcpy(dst + size_t(x) * 3, px, 3);
                    // The alpha plane is indexed by width alone, without the row lookup that
                    // GetBits does for the colours.
                    m_pAlpha[size_t(dibRow) * width + x] = px[3];
                    break;
            }
        }
        // Whatever is left of a packet past the last pixel is discarded.
    }
    // Descriptor bit 4 marks columns stored right to left. Mirroring waits until all rows are in
    // place, which keeps the row loop free of that case.
    if (descriptor & 0x10) Mirror(false, true);
}
