// Small helpers shared by the receiver tests: fixture files and block surgery.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ByteVec = std::vector<uint8_t>;

inline ByteVec ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/receiver/" + name, std::ios::binary);
    return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline ByteVec Text(const std::string& s) { return ByteVec(s.begin(), s.end()); }
// A literal with embedded NUL bytes, all of it but the terminator.
template <size_t N>
ByteVec Text(const char (&s)[N])
{
    return ByteVec(s, s + N - 1);
}

inline ByteVec Cat(std::initializer_list<ByteVec> parts)
{
    ByteVec out;
    for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A block with its 16-bit sum recomputed after the data were changed.
inline ByteVec Block(uint16_t id, const ByteVec& data)
{
    ByteVec b = {'$', 'B', 'I', 'N', uint8_t(id), uint8_t(id >> 8), uint8_t(data.size()), uint8_t(data.size() >> 8)};
    uint16_t sum = 0;
    for (uint8_t x : data) sum = uint16_t(sum + x);
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {uint8_t(sum), uint8_t(sum >> 8), '\r', '\n'});
    return b;
}
