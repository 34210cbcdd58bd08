/*
 * Builds integers and doubles from single bytes with shifts, and appends them to a byte vector the
 * same way, so alignment and host order play no part. The loaders check no length: the caller must
 * have the two, four or eight bytes at hand.
 */
#pragma once
// Little- and big-endian fields of the shapefile formats, independent of the
// host's byte order.
#include <cstdint>
#include <cstring>
#include <vector>

namespace pelagor::gis {

inline uint32_t LoadLE32(const uint8_t* p) {
    // Each byte is widened before its shift, as an int shifted by 24 could run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t LoadBE32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int32_t LoadLEInt(const uint8_t* p) { return static_cast<int32_t>(LoadLE32(p)); }
inline int32_t LoadBEInt(const uint8_t* p) { return static_cast<int32_t>(LoadBE32(p)); }
inline double LoadLEDouble(const uint8_t* p) {
    const uint64_t bits = uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
inline void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
inline void PutLE16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void PutLEDouble(std::vector<uint8_t>& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    PutLE32(out, uint32_t(bits));
    PutLE32(out, uint32_t(bits >> 32));
}
// Overwrites four bytes already present and does not grow the vector, so at + 4 must not exceed
// out.size().
inline void SetBE32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

}  // namespace pelagor::gis
