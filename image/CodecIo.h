#pragma once
// Small reading helpers shared by the decoders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/DibFile.h"

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// True when exactly n bytes were read.
inline bool ReadExact(CDibFile* f, void* buffer, size_t n) { return n == 0 || f->Read(buffer, 1, n) == n; }

// Reads up to n bytes; returns how many arrived.
inline size_t ReadSome(CDibFile* f, void* buffer, size_t n) { return n == 0 ? 0 : f->Read(buffer, 1, n); }

// Buffered byte-at-a-time reader for run-length decoders.
class ByteStream {
public:
    explicit ByteStream(CDibFile* f) : m_file(f), m_buffer(65536) {}
    int Get() {
        if (m_pos == m_fill) {
            m_fill = ReadSome(m_file, m_buffer.data(), m_buffer.size());
            m_pos = 0;
            if (m_fill == 0) return -1;
        }
        return m_buffer[m_pos++];
    }
    // Bytes read ahead from the file but not consumed.
    size_t Unread() const { return m_fill - m_pos; }

private:
    CDibFile* m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0;
    size_t m_fill = 0;
};
