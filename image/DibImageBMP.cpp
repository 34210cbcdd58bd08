/*
 * Decodes a bitmap stream into the image that the object itself holds. Decode is just the catching
 * shell: DecodeBody reads the headers, creates the image, loads the palette and picks a pixel
 * reader by depth and compression, and it leaves early by throwing a message text. Rows land in
 * file order, and a top-down file is turned over once at the end. Pixel data that ends early is
 * not an error: the rows read so far are kept.
 */
#include "image/DibImageBMP.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "image/CodecIo.h"
#include "image/DibBitmapInfo.h"

// A request for the dimensions alone also ends in a throw, so it is DecodeStopped, not the catch
// itself, that decides between true and false.
bool CDibImageBMP::Decode(CDibFile* file) {
    try {
        DecodeBody(file);
        return true;
    } catch (const char* text) {
        return DecodeStopped(text, DIB_TYPE_BMP);
    } catch (const std::bad_alloc&) {
        return DecodeStopped("can't allocate memory", DIB_TYPE_BMP);
    }
}

void CDibImageBMP::DecodeBody(CDibFile* f) {
    const int64_t start = f->Tell();
    uint8_t fileHeader[14];
    if (!ReadExact(f, fileHeader, sizeof(fileHeader))) throw "Not a BMP";
    uint32_t offBits = Le32(fileHeader + 10);
    // A stream without the BM mark is taken to begin directly with the info header. Reading goes
    // back to the start, and an offBits of 0 means the pixels are expected right behind the
    // palette.
    if (Le16(fileHeader) != 0x4D42) {
        if (!f->Seek(start, SEEK_SET)) throw "Not a BMP";
        offBits = 0;
    }
    DibBitmapInfo info;
    if (!ReadBitmapInfo(f, info)) throw "Error reading BMP info";
    dib::BitmapInfoHeader& bih = info.header;
    const bool topDown = bih.biHeight < 0;
    if (topDown) bih.biHeight = -bih.biHeight;

    // An escape value of -1 asks for the dimensions only, so this must stay ahead of Create: no
    // pixel memory is allocated for it.
    if (m_info.nEscape == -1) {
        m_head.biWidth = bih.biWidth;
        m_head.biHeight = bih.biHeight;
        m_info.dwType = DIB_TYPE_BMP;
        throw "output dimensions returned";
    }
    if (!Create(bih.biWidth, bih.biHeight, bih.biBitCount, DIB_TYPE_BMP)) throw "";
    // Pixels per metre become dots per inch, rounded to the nearest: 2835 * 0.0254 is 72.009, and
    // adding 0.5 and flooring gives 72.
    SetXDPI(static_cast<int32_t>(std::floor(bih.biXPelsPerMeter * 0.0254 + 0.5)));
    SetYDPI(static_cast<int32_t>(std::floor(bih.biYPelsPerMeter * 0.0254 + 0.5)));
    if (m_info.nEscape) throw "Cancelled";

    if (!ReadBitmapPalette(f, *this, bih.biClrUsed, info.core)) throw "Error reading BMP info";
    if (m_info.nEscape) throw "Cancelled";

    if (offBits != 0 && !f->Seek(start + offBits, SEEK_SET)) throw "Error reading BMP info";

    switch (bih.biBitCount) {
        case 24:
            if (bih.biCompression != 0) throw "unknown compression";
            // Exactly the rows the image holds, whatever the header claims.
            ReadSome(f, GetBits(0), m_head.biSizeImage);
            break;
        case 32:
        case 16:
            ReadMaskedRows(f, info);
            break;
        case 1:
        case 4:
        case 8:
            if (bih.biCompression == 0) {
                // Uncompressed indexes are packed and padded alike in the file and in memory, so
                // the rows need no conversion.
                ReadSome(f, GetBits(0), m_head.biSizeImage);
            } else if ((bih.biCompression == 1 && bih.biBitCount == 8) ||
                       (bih.biCompression == 2 && bih.biBitCount == 4)) {
                ReadRunLengthRows(f, bih.biCompression);
            } else {
                throw "compression type not supported";
            }
            break;
        default:
            throw "compression type not supported";
    }
    // The alpha plane was filled in file order too, so it has to turn over together with the
    // pixels.
    if (topDown) Flip(false, true);
}

void CDibImageBMP::ReadMaskedRows(CDibFile* f, const DibBitmapInfo& info) {
    const uint32_t bits = info.header.biBitCount;
    const uint32_t compression = info.header.biCompression;
    DibColorMasks masks = bits == 32 ? DibColorMasks{0xFF0000, 0xFF00, 0xFF} : DibColorMasks{0x7C00, 0x3E0, 0x1F};
    if (compression == 3) {
        if (!info.hasMasks) throw "unknown compression";
        masks = info.masks;
    } else if (compression != 0) {
        throw "unknown compression";
    }
    const bool keepAlpha = bits == 32 && compression == 0;
    if (keepAlpha && !AlphaCreate()) throw "can't allocate memory";

    const uint32_t w = GetWidth(), h = GetHeight();
    // File rows are padded to 4 bytes: three 16-bit pixels take 6 bytes, and (6 + 3) & ~3 gives 8.
    // 32-bit rows are multiples of 4 already.
    const size_t fileStride = bits == 32 ? size_t(w) * 4 : (size_t(w) * 2 + 3) & ~size_t(3);
    std::vector<uint8_t> row(fileStride);
    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y) {
        if (!ReadExact(f, row.data(), fileStride)) break;  // rows not in the file stay black
        uint8_t* dst = GetBits(y);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = bits == 32 ? Le32(&row[size_t(x) * 4]) : Le16(&row[size_t(x) * 2]);
            dst[x * 3] = MaskedChannel(p, masks.blue);
            dst[x * 3 + 1] = MaskedChannel(p, masks.green);
            dst[x * 3 + 2] = MaskedChannel(p, masks.red);
            if (keepAlpha) {
                const uint8_t a = row[size_t(x) * 4 + 3];
                m_pAlpha[size_t(y) * w + x] = a;
                anyAlpha |= a != 0;
            }
        }
    }
    // An unused fourth byte (all zero) means opaque, not invisible.
    if (keepAlpha && !anyAlpha) AlphaInvert();
}

void CDibImageBMP::ReadRunLengthRows(CDibFile* f, uint32_t compression) {
    ByteStream in(f);
    const int64_t w = GetWidth(), h = GetHeight();
    int64_t x = 0, y = 0;
    // A pixel beyond the right edge or the last row is dropped, but x still advances, so an
    // overlong run does not spill into the next row.
    auto put = [&](uint8_t index) {
        if (x < w && y < h) BlindSetPixelIndex(x, y, index);
        ++x;
    };
    for (;;) {
        const int count = in.Get();
        const int value = in.Get();
        if (count < 0 || value < 0) return;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // A 4-bit run alternates between the two halves of the byte, high half first:
                // count 3 with value 0x12 gives 1, 2, 1.
                if (compression == 1) put(static_cast<uint8_t>(value));
                else put(static_cast<uint8_t>((i & 1) ? (value & 0x0F) : (value >> 4)));
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return;
            case 2: {  // delta
                const int dx = in.Get(), dy = in.Get();
                if (dx < 0 || dy < 0) return;
                x += dx;
                y += dy;
                break;
            }
            default: {  // absolute run, padded to 16 bits
                const int n = value;
                // Counts the data bytes to find the padding: a 4-bit run of 5 pixels fills 3
                // bytes, so one pad byte follows, while an 8-bit run of 4 has none.
                const int bytes = compression == 1 ? n : (n + 1) / 2;
                int b = 0;
                for (int i = 0; i < n; ++i) {
                    if (compression == 1) {
                        b = in.Get();
                        if (b < 0) return;
                        put(static_cast<uint8_t>(b));
                    } else {
                        if ((i & 1) == 0) {
                            b = in.Get();
                            if (b < 0) return;
                            put(static_cast<uint8_t>(b >> 4));
                        } else {
                            put(static_cast<uint8_t>(b & 0x0F));
                        }
                    }
                }
                if (bytes & 1) in.Get();
                break;
            }
        }
        if (y >= h) return;
    }
}
