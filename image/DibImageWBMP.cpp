/*
 * Reads a wireless bitmap from a stream into a 1-bit image. Decode wraps DecodeBody and turns its
 * thrown texts and failed allocations into a DecodeStopped result. The four header numbers must be
 * read in file order before the pixel rows.
 */
#include "image/DibImageWBMP.h"

#include <new>

#include "image/CodecIo.h"

namespace {
// Multi-byte integer: 7 bits a byte, most significant group first.
uint32_t ReadMultiByte(CDibFile* f) {
    // Example: bytes 0x81 0x00 give (1 << 7) | 0 = 128.
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const long b = f->GetC();
        if (b < 0) throw "Not a WBMP";
        value = (value << 7) | uint32_t(b & 0x7F);
        if ((b & 0x80) == 0) {
            if (value >= 0x80000000u) throw "Corrupted WBMP";
            return value;
        }
        if (i == 4) break;
        // A value below 2^24 stays below 2^31 after the next shift, so sizes fit an int32_t.
        if (value >= (1u << 24)) throw "Corrupted WBMP";
    }
    throw "Corrupted WBMP";
}
}  // namespace

bool CDibImageWBMP::Decode(CDibFile* file) {
    try {
        DecodeBody(file);
        return true;
    } catch (const char* text) {
        return DecodeStopped(text, DIB_TYPE_WBMP);
    } catch (const std::bad_alloc&) {
        return DecodeStopped("can't allocate memory", DIB_TYPE_WBMP);
    }
}

void CDibImageWBMP::DecodeBody(CDibFile* f) {
    const uint32_t type = ReadMultiByte(f);
    ReadMultiByte(f);  // fixed header field
    const uint32_t width = ReadMultiByte(f);
    const uint32_t height = ReadMultiByte(f);
    if (type != 0) throw "Unsupported WBMP type";
    if (width < 1 || height < 1) throw "Corrupted WBMP";
    m_head.biWidth = static_cast<int32_t>(width);
    m_head.biHeight = static_cast<int32_t>(height);
    // Only the size was asked for: return before any pixel memory is allocated.
    if (m_info.nEscape == -1) {
        m_info.dwType = DIB_TYPE_WBMP;
        return;
    }
    if (!Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 1, DIB_TYPE_WBMP))
        throw "WBMP Create failed";
    SetGrayPalette();
    const size_t rowBytes = (size_t(width) + 7) / 8;
    for (uint32_t y = 0; y < height; ++y) {
        if (m_info.nEscape) throw "Cancelled";
        // A short file keeps the rows read so far and still counts as decoded.
        if (ReadSome(f, GetBits(height - 1 - y), rowBytes) < rowBytes) break;
    }
}
