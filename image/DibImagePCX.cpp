/*
 * Expands a PCX file into a bottom-up bitmap. Decode runs DecodeBody, which throws a text on
 * failure, and passes that text to DecodeStopped for its result. DecodeBody checks the header,
 * creates the bitmap, unpacks the run-length data into one buffer, sets the palette and converts
 * the lines. Bounds are checked before anything is allocated, because the later loops index the
 * buffer without checks.
 */
#include "image/DibImagePCX.h"

#include <cstring>
#include <new>
#include <vector>

#include "image/CodecIo.h"

bool CDibImagePCX::Decode(CDibFile* file) {
    try {
        DecodeBody(file);
        return true;
    } catch (const char* text) {
        return DecodeStopped(text, DIB_TYPE_PCX);
    } catch (const std::bad_alloc&) {
        return DecodeStopped("can't allocate memory", DIB_TYPE_PCX);
    }
}

void CDibImagePCX::DecodeBody(CDibFile* f) {
    uint8_t head[128];
    if (!ReadExact(f, head, sizeof(head))) throw "Can't read PCX image";
    if (head[0] != 10) throw "Error: Not a PCX file";
    if (head[2] != 1) throw "PCX file has unknown encoding scheme";
    // Corners are inclusive, hence the + 1: 0 to 639 gives 640. Widening first lets reversed
    // corners come out zero or negative, to be rejected below.
    const int32_t width = int32_t(Le16(head + 8)) - int32_t(Le16(head + 4)) + 1;
    const int32_t height = int32_t(Le16(head + 10)) - int32_t(Le16(head + 6)) + 1;
    const uint32_t bits = head[3];
    const uint32_t planes = head[65];
    const uint32_t bytesPerLine = Le16(head + 66);
    const uint8_t* headerPalette = head + 16;

    if (m_info.nEscape == -1) {
        m_head.biWidth = width;
        m_head.biHeight = height;
        m_info.dwType = DIB_TYPE_PCX;
        return;
    }
    if (planes > 4) throw "Can't handle image with more than 4 planes";
    if (width <= 0 || height <= 0 || planes < 1 || bits < 1 || bits > 8) throw "corrupted PCX";
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) throw "corrupted PCX";
    // A plane's line must hold all its pixels: 10 pixels of 1 bit need 2 bytes, as 16 >= 10.
    if (uint64_t(bytesPerLine) * 8 < uint64_t(width) * bits) throw "corrupted PCX";
    const uint64_t lineBytes = uint64_t(bytesPerLine) * planes;
    const uint64_t total = lineBytes * uint64_t(height);
    if (total > GetDecodeLimit()) throw "corrupted PCX";

    uint32_t depth = bits;
    if (bits == 8 && (planes == 3 || planes == 4)) depth = 24;
    else if (bits == 1 && planes >= 2) depth = 4;
    else if (planes > 1) throw "PCX_PlanesToPixels: more than 4 planes or more than 1 bit per pixel";
    if (!Create(width, height, depth, DIB_TYPE_PCX)) throw "";
    if (depth == 24 && planes == 4 && !AlphaCreate()) throw "can't allocate memory";

    std::vector<uint8_t> data(static_cast<size_t>(total));
    ByteStream in(f);
    // The buffer covers the whole picture, so a run may cross line and plane ends but not the end
    // of the data.
    for (size_t pos = 0; pos < data.size();) {
        const int b = in.Get();
        if (b < 0) throw "corrupted PCX";
        // Both top bits set mark a run: 0xC5 0x20 writes five bytes of 0x20. A literal of 0xC0 or
        // more therefore needs a run of one.
        if (b >= 0xC0) {
            const size_t run = size_t(b & 0x3F);
            const int v = in.Get();
            if (v < 0) throw "corrupted PCX";
            if (run > data.size() - pos) throw "repeat count spans end of image";
            std::memset(&data[pos], v, run);
            pos += run;
        } else {
            data[pos++] = static_cast<uint8_t>(b);
        }
    }

    if (depth <= 8) {
        if (bits == 8 && planes == 1) {
            uint8_t tail[769];
            const int64_t size = f->Size();
            // The 256-colour palette is the last 769 bytes, a marker and 256 RGB triples. Seeking
            // there is possible now because the pixel data has been read.
            if (size < 769 || !f->Seek(size - 769, SEEK_SET) || !ReadExact(f, tail, sizeof(tail)) || tail[0] != 12)
                throw "bad color map signature";
            SetPalette(tail + 1, 256);
        } else if (bits == 1 && planes == 1) {
            // Writers often leave the header palette zeroed: fall back to black and white.
            if (std::memcmp(headerPalette, headerPalette + 3, 3) == 0) {
                const uint8_t bw[6] = {0, 0, 0, 255, 255, 255};
                SetPalette(bw, 2);
            } else {
                SetPalette(headerPalette, 2);
            }
        } else {
            SetPalette(headerPalette, 16);
        }
    }

    const uint32_t w = GetWidth();
    for (int32_t y = 0; y < height; ++y) {
        if (m_info.nEscape) throw "Cancelled";
        const uint8_t* line = &data[size_t(y) * lineBytes];
        const uint32_t dibRow = static_cast<uint32_t>(height - 1 - y);
        uint8_t* dst = GetBits(dibRow);
        if (depth == 24) {
            for (uint32_t x = 0; x < w; ++x) {
                dst[x * 3 + 2] = line[x];
                dst[x * 3 + 1] = line[bytesPerLine + x];
                dst[x * 3] = line[2 * bytesPerLine + x];
                if (planes == 4) m_pAlpha[size_t(dibRow) * w + x] = line[3 * bytesPerLine + x];
            }
        } else if (planes > 1) {
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t index = 0;
                // Plane p supplies bit p of the index: planes 0 and 2 set give 5.
                for (uint32_t p = 0; p < planes; ++p)
                    index |= static_cast<uint8_t>(((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p);
                BlindSetPixelIndex(x, dibRow, index);
            }
        } else {
            const uint32_t perByte = 8 / bits;
            const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
            for (uint32_t x = 0; x < w; ++x) {
                // The leftmost pixel has the highest bits: at 2 bits, x = 1 is shifted by 4.
                const uint32_t shift = 8 - bits * (x % perByte + 1);
                BlindSetPixelIndex(x, dibRow, static_cast<uint8_t>((line[x / perByte] >> shift) & mask));
            }
        }
    }
}
