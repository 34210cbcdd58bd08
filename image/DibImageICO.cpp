/*
 * Reads one picture out of an icon or cursor file, taking m_info.nFrame as the directory entry to
 * show. Decode turns thrown failures into an error result, while DecodeBody checks the directory,
 * seeks to the chosen entry and looks at its first bytes. A PNG entry is handed to a nested PNG
 * codec; otherwise the bitmap header, palette, pixels and AND mask are read in that order.
 * ApplyAndMask then turns the mask into an alpha channel, a colour key or a spare palette index.
 */
#include "image/DibImageICO.h"

#include <cstring>
#include <new>
#include <vector>

#include "image/CodecIo.h"
#include "image/DibBitmapInfo.h"
#include "image/DibImagePNG.h"

namespace {
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

bool CDibImageICO::Decode(CDibFile* file) {
    try {
        return DecodeBody(file);
    } catch (const char* text) {
        return DecodeStopped(text, DIB_TYPE_ICO);
    } catch (const std::bad_alloc&) {
        return DecodeStopped("can't allocate memory", DIB_TYPE_ICO);
    }
}

bool CDibImageICO::DecodePngEntry(CDibFile* f, int32_t frameCount) {
    CDibImagePNG png;
    png.CopyInfo(*this);
    // An escape of -1 asks for the size only and must reach the nested decoder; other values are
    // cleared.
    if (m_info.nEscape != -1) png.SetEscape(0);
    if (!png.Decode(f)) {
        SetLastError(png.GetLastError());
        return false;
    }
    Transfer(png, true);
    // Set after the transfer, so the picture reports the icon's own entry count and type rather
    // than those of the PNG decoder.
    m_info.nNumFrames = frameCount;
    m_info.dwType = DIB_TYPE_ICO;
    return true;
}

bool CDibImageICO::DecodeBody(CDibFile* f) {
    const int64_t start = f->Tell();
    uint8_t dir[6];
    if (!ReadExact(f, dir, sizeof(dir))) return false;
    const uint16_t kind = Le16(dir + 2);
    // The first word must be 0 and the second 1 (icon) or 2 (cursor): bytes 00 00 01 00 03 00 mean
    // an icon file with three images.
    if (Le16(dir) != 0 || (kind != 1 && kind != 2)) return false;
    const int32_t count = Le16(dir + 4);
    // Stored before the frame check, so that a request for a missing frame still lets the caller
    // learn the count. An empty directory fails that check too.
    m_info.nNumFrames = count;
    if (m_info.nFrame < 0 || m_info.nFrame >= count) return false;
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (!ReadExact(f, entries.data(), entries.size())) return false;
    const uint8_t* entry = &entries[size_t(m_info.nFrame) * 16];
    const uint32_t entryW = entry[0], entryH = entry[1];
    const uint32_t offset = Le32(entry + 12);

    // Entry offsets count from where the directory began, which need not be the start of the file.
    if (!f->Seek(start + offset, SEEK_SET)) return false;
    uint8_t signature[8];
    // A short read here only means "not PNG"; the seek below undoes the peek for either decoder.
    const bool isPng = ReadExact(f, signature, sizeof(signature)) && std::memcmp(signature, kPngSignature, 8) == 0;
    if (!f->Seek(start + offset, SEEK_SET)) return false;
    if (isPng) return DecodePngEntry(f, count);

    if (m_info.nEscape == -1) {
        // The directory keeps each side in one byte, so 0 stands for 256.
        m_head.biWidth = static_cast<int32_t>(entryW ? entryW : 256);
        m_head.biHeight = static_cast<int32_t>(entryH ? entryH : 256);
        m_info.dwType = DIB_TYPE_ICO;
        return true;
    }

    // The bitmap header alone decides the size of what follows it.
    uint8_t raw[40];
    if (!ReadExact(f, raw, sizeof(raw))) return false;
    const int32_t width = static_cast<int32_t>(Le32(raw + 4));
    const int32_t doubledHeight = static_cast<int32_t>(Le32(raw + 8));
    const uint16_t bits = Le16(raw + 14);
    uint32_t clrUsed = Le32(raw + 32);
    // The header's height covers the colour rows plus the mask rows: 64 for a 32-pixel icon.
    const int32_t height = doubledHeight / 2;
    if (Le32(raw) < 40 || width <= 0 || height <= 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // Skips the rest of a longer header so that the palette is read from the right place; a
    // 124-byte header skips 84.
    if (Le32(raw) > 40 && !f->Seek(int64_t(Le32(raw)) - 40, SEEK_CUR)) return false;
    if (!Create(width, height, bits, DIB_TYPE_ICO)) return false;
    // Zero means a full palette: 16 entries at 4 bits.
    if (clrUsed == 0 && bits <= 8) clrUsed = 1u << bits;
    if (!ReadBitmapPalette(f, *this, clrUsed, false)) return false;

    const uint32_t w = GetWidth(), h = GetHeight();
    bool hadAlpha = false;
    if (bits == 32) {
        if (!AlphaCreate()) return false;
        hadAlpha = true;
        std::vector<uint8_t> row(size_t(w) * 4);
        for (uint32_t y = 0; y < h; ++y) {
            // Data that ends early still gives a picture, with the rows read so far.
            if (!ReadExact(f, row.data(), row.size())) return true;
            uint8_t* dst = GetBits(y);
            for (uint32_t x = 0; x < w; ++x) {
                std::memcpy(dst + size_t(x) * 3, &row[size_t(x) * 4], 3);
                m_pAlpha[size_t(y) * w + x] = row[size_t(x) * 4 + 3];
            }
        }
    } else if (!ReadExact(f, GetBits(0), m_head.biSizeImage)) {
        return true;
    }

    // Mask rows are padded to 32 bits: a width of 33 takes 8 bytes.
    const size_t maskStride = (size_t(w) + 31) / 32 * 4;
    std::vector<uint8_t> mask(maskStride * h);
    if (!ReadExact(f, mask.data(), mask.size())) return true;  // no transparency
    ApplyAndMask(mask.data(), maskStride, hadAlpha);
    return true;
}

void CDibImageICO::ApplyAndMask(const uint8_t* mask, size_t maskStride, bool hadAlpha) {
    const uint32_t w = GetWidth(), h = GetHeight();
    bool allSet = true;
    for (size_t i = 0; i < maskStride * h && allSet; ++i) allSet = mask[i] == 255;
    if (allSet) {
        m_info.nBkgndIndex = 0;
        Negative();
        return;
    }
    // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    auto masked = [&](uint32_t x, uint32_t y) { return (mask[size_t(y) * maskStride + x / 8] >> (7 - x % 8)) & 1; };
    if (!AlphaCreate()) return;
    bool anyMasked = false, sameColor = true;
    dib::RgbQuad first{};
    uint8_t firstIndex = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (!masked(x, y)) continue;
            m_pAlpha[size_t(y) * w + x] = 0;
            const dib::RgbQuad c = BlindGetPixelColor(x, y, false);
            if (!anyMasked) {
                first = c;
                firstIndex = IsIndexed() ? BlindGetPixelIndex(x, y) : 0;
            }
            else if (c.rgbBlue != first.rgbBlue || c.rgbGreen != first.rgbGreen || c.rgbRed != first.rgbRed)
                sameColor = false;
            anyMasked = true;
        }
    if (!anyMasked) {
        if (!hadAlpha) AlphaDelete();
        return;
    }
    // A colour key only stands in for a mask; a real alpha channel is kept.
    if (hadAlpha) return;
    if (sameColor) {
        SetTransColor(first);
        m_info.nBkgndIndex = firstIndex;
        AlphaDelete();
    }
    if (IsIndexed()) {
        // Looks from the top of the palette for an index that no pixel uses and moves the masked
        // pixels to it, so that this index alone marks transparency. If every index is taken,
        // nothing is changed here.
        bool used[256] = {};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) used[BlindGetPixelIndex(x, y)] = true;
        for (int i = static_cast<int>(m_head.biClrUsed) - 1; i >= 0; --i) {
            if (used[i]) continue;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    if (masked(x, y)) BlindSetPixelIndex(x, y, static_cast<uint8_t>(i));
            m_info.nBkgndIndex = i;
            AlphaDelete();
            break;
        }
    }
}
