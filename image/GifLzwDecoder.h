#pragma once
// Variable-length LZW decoder of GIF image data, with every code, table,
// stack and output position bounded.
//
// DecodeGifLzw decodes `size` bytes (the minimum code size byte, then the
// concatenated sub-block data) and hands each pixel index to `put` in stream
// order, at most `pixelCount` of them. Returns the number of pixels produced,
// or -20 for a minimum code size outside 2-9.
#include <array>
#include <cstddef>
#include <cstdint>

namespace gif_lzw {
inline constexpr int kMaxCodes = 4096;

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // -1 when the data ran out.
    int Read(int bits) {
        while (m_count < bits) {
            if (m_pos >= m_size) return -1;
            m_acc |= uint32_t(m_data[m_pos++]) << m_count;
            m_count += 8;
        }
        const int v = static_cast<int>(m_acc & ((1u << bits) - 1));
        m_acc >>= bits;
        m_count -= bits;
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint32_t m_acc = 0;
    int m_count = 0;
};
}  // namespace gif_lzw

template <class Put>
int64_t DecodeGifLzw(const uint8_t* data, size_t size, uint64_t pixelCount, Put&& put) {
    using gif_lzw::kMaxCodes;
    if (size < 1) return 0;
    const int minSize = data[0];
    if (minSize < 2 || minSize > 9) return -20;
    const int clear = 1 << minSize, end = clear + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);

    gif_lzw::BitReader bits(data + 1, size - 1);
    int codeSize = minSize + 1;
    int next = clear + 2;
    int prev = -1;
    uint8_t first = 0;
    uint64_t produced = 0;

    while (produced < pixelCount) {
        int code = bits.Read(codeSize);
        if (code < 0 || code == end) break;
        if (code == clear) {
            codeSize = minSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (prev < 0) {
            if (code >= clear) break;  // nothing to refer to
            first = static_cast<uint8_t>(code);
            put(first);
            ++produced;
            prev = code;
            continue;
        }
        // A code beyond the next free one cannot be decoded: the frame ends there.
        if (code > next || (code == next && next >= kMaxCodes)) break;
        const int inCode = code;
        size_t sp = 0;
        if (code == next) {
            stack[sp++] = first;
            code = prev;
        }
        while (code >= clear) {
            if (sp >= kMaxCodes) return static_cast<int64_t>(produced);
            stack[sp++] = suffix[code];
            code = prefix[code];
        }
        first = static_cast<uint8_t>(code);
        stack[sp++] = first;
        // With a full table codes keep their 12 bits until the next clear code.
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        while (sp > 0 && produced < pixelCount) {
            put(stack[--sp]);
            ++produced;
        }
        prev = inCode;
    }
    return static_cast<int64_t>(produced);
}
