/*
 * Reads a bitmap's info header and palette from the file's current position and turns the 12-byte
 * core header into the 40-byte form, so that callers handle one layout. ReadBitmapInfo ends just
 * past the header and any masks it read, where a palette would follow. The core flag it sets gives
 * ReadBitmapPalette the size of an entry.
 */
#include "image/DibBitmapInfo.h"

#include <climits>
#include <cstring>

#include "image/CodecIo.h"

bool ReadBitmapInfo(CDibFile* f, DibBitmapInfo& info) {
    uint8_t raw[40];
    if (!ReadExact(f, raw, sizeof(raw))) return false;
    dib::BitmapInfoHeader& h = info.header;
    h = dib::BitmapInfoHeader{};
    const uint32_t size = Le32(raw);
    info.core = false;
    info.hasMasks = false;
    if (size == 12) {
        h.biSize = 40;
        h.biWidth = Le16(raw + 4);
        h.biHeight = Le16(raw + 6);
        h.biPlanes = Le16(raw + 8);
        h.biBitCount = Le16(raw + 10);
        info.core = true;
        // Forty bytes were read but this header has only 12, so the other 28 are given back.
        if (!f->Seek(-28, SEEK_CUR)) return false;
    } else {
        if (size < 40) return false;
        h.biSize = size;
        h.biWidth = static_cast<int32_t>(Le32(raw + 4));
        h.biHeight = static_cast<int32_t>(Le32(raw + 8));
        h.biPlanes = Le16(raw + 12);
        h.biBitCount = Le16(raw + 14);
        h.biCompression = Le32(raw + 16);
        h.biSizeImage = Le32(raw + 20);
        h.biXPelsPerMeter = static_cast<int32_t>(Le32(raw + 24));
        h.biYPelsPerMeter = static_cast<int32_t>(Le32(raw + 28));
        h.biClrUsed = Le32(raw + 32);
        h.biClrImportant = Le32(raw + 36);
        if (size == 64) {
            if (!f->Seek(24, SEEK_CUR)) return false;
        } else if (size > 40) {
            if (h.biPlanes != 1) return false;
            if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return false;
        }
        // Bytes of the header still unread. With a 40-byte header the masks lie after it and rest
        // drops to -12, so nothing is skipped; with 108 bytes they are part of it and 56 remain.
        int64_t rest = int64_t(size) - 40;
        if (size != 64 && h.biCompression == 3 && (h.biBitCount == 16 || h.biBitCount == 32)) {
            uint8_t m[12];
            if (!ReadExact(f, m, sizeof(m))) return false;
            info.masks = {Le32(m), Le32(m + 4), Le32(m + 8)};
            info.hasMasks = true;
            rest -= 12;
        }
        if (size != 64 && rest > 0 && !f->Seek(rest, SEEK_CUR)) return false;
    }
    if (h.biWidth <= 0 || h.biHeight == INT_MIN || h.biHeight == 0) return false;
    const uint32_t bits = h.biBitCount;
    if (h.biSizeImage == 0) {
        // Rows are padded to four bytes: 5 pixels of 24 bits make 15 bytes, stored as 16.
        const uint64_t stride = ((uint64_t(bits) * uint64_t(h.biWidth) + 31) >> 3) & ~uint64_t(3);
        const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
        const uint64_t total = stride * rows;
        h.biSizeImage = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    }
    if (h.biClrUsed == 0 && bits <= 8) h.biClrUsed = 1u << bits;
    return true;
}

bool ReadBitmapPalette(CDibFile* f, CDibImage& image, uint64_t entries, bool core) {
    const uint64_t entrySize = core ? 3 : 4;
    const uint64_t keep = entries < image.GetHeader().biClrUsed ? entries : image.GetHeader().biClrUsed;
    dib::RgbQuad pal[256]{};
    for (uint64_t i = 0; i < keep; ++i) {
        uint8_t e[4];
        if (!ReadExact(f, e, entrySize)) return false;
        pal[i] = dib::RgbQuad{e[0], e[1], e[2], 0};
    }
    image.SetPalette(pal, static_cast<uint32_t>(keep));
    // Moves past the entries not stored, so the file ends up behind the whole table. keep never
    // exceeds entries, so this cannot wrap.
    const uint64_t skip = (entries - keep) * entrySize;
    return skip == 0 || f->Seek(static_cast<int64_t>(skip), SEEK_CUR);
}
