/*
 * Packs field values into fixed little-endian layouts and frames each as a complete block. Each
 * message encoder sizes a zero-filled buffer to its data length, stores fields at explicit byte
 * offsets, then passes the result to EncodeBlock for the head, sum and tail. Offsets that are not
 * written go out as zero. Nothing is kept between calls.
 */
#include "sim/BinEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace sim {
namespace {

// Shifts values out byte by byte, so the layout is little-endian whatever the host's byte order.
// Offsets are not checked: each field must end within the size given to the constructor.
class Writer {
public:
    explicit Writer(size_t n) : b_(n, 0) {}
    void u8(size_t at, uint8_t v) { b_[at] = v; }
    void u16(size_t at, uint16_t v)
    {
        b_[at] = uint8_t(v);
        b_[at + 1] = uint8_t(v >> 8);
    }
    void u32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b_[at + i] = uint8_t(v >> (8 * i));
    }
    void f32(size_t at, float v) { u32(at, std::bit_cast<uint32_t>(v)); }
    void f64(size_t at, double v)
    {
        const uint64_t u = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) b_[at + i] = uint8_t(u >> (8 * i));
    }
    // Moves the buffer out, so this must be the last call on a Writer.
    Bytes take() { return std::move(b_); }

private:
    Bytes b_;
};

// Rounds to tenths and clamps to 16 bits: 1.26 becomes 13, a negative value 0, and 7000.0 becomes
// 65535.
uint16_t Tenths(double v)
{
    const double t = std::round(v * 10.0);
    return t < 0 ? 0 : t > 65535 ? 65535 : uint16_t(t);
}

}  // namespace

Bytes EncodeBlock(uint16_t id, const Bytes& data)
{
    // "$BIN", id, length, the data, its byte sum, CR LF; laid into a block of its
    // final size (growing it by inserts made GCC's -O2 see writes out of bounds).
    const size_t n = data.size();
    // Covers the data only, not the head, and wraps modulo 65536. The length field is 16 bits too,
    // so data must stay below 65536 bytes.
    uint16_t sum = 0;
    for (uint8_t b : data) sum = uint16_t(sum + b);
    Bytes out(n + 12);
    const uint8_t head[8] = {'$', 'B', 'I', 'N', uint8_t(id & 0xFF), uint8_t(id >> 8),
                             uint8_t(n & 0xFF), uint8_t(n >> 8)};
    std::copy(std::begin(head), std::end(head), out.begin());
    std::copy(data.begin(), data.end(), out.begin() + 8);
    const uint8_t tail[4] = {uint8_t(sum & 0xFF), uint8_t(sum >> 8), '\r', '\n'};
    std::copy(std::begin(tail), std::end(tail), out.begin() + 8 + std::ptrdiff_t(n));
    return out;
}

Bytes EncodePosition(const PositionFields& f)
{
    Writer w(52);
    w.u8(0, f.diffAge);
    w.u8(1, f.satsUsed);
    w.u16(2, f.week);
    w.f64(4, f.secondsOfWeek);
    w.f64(12, f.latitude);
    w.f64(20, f.longitude);
    w.f32(28, f.height);
    w.f32(32, f.velNorth);
    w.f32(36, f.velEast);
    w.f32(40, f.velUp);
    w.f32(44, f.residualSigma);
    w.u16(48, f.navMode);
    w.u16(50, f.extra);
    return EncodeBlock(1, w.take());
}

Bytes EncodeDop(const DopFields& f)
{
    Writer w(16);
    w.u32(0, f.trackedMask);
    w.u32(4, f.usedMask);
    w.u16(8, f.sbasFlags);
    w.u16(10, Tenths(f.hdop));
    w.u16(12, Tenths(f.vdop));
    w.u16(14, f.spare);
    return EncodeBlock(2, w.take());
}

// Inverts the decibel formula: 45 dB-Hz gives 31622.8 / 51.2, which rounds to 618. Counts stop at
// 65535, reached near 65.3 dB-Hz.
uint16_t SnrToCount(double snr)
{
    if (snr <= 0.0) return 0;
    const double c = std::round(std::pow(10.0, snr / 10.0) / (4096.0 * 0.0125));
    return c > 65535 ? 65535 : uint16_t(c);
}

Bytes EncodeChannels(uint16_t week, double secondsOfWeek, const std::array<ChannelFields, 12>& ch)
{
    constexpr size_t head = 12, entry = 24;
    Writer w(head + 12 * entry);
    w.u16(0, week);
    w.u16(2, 0);
    w.f64(4, secondsOfWeek);
    for (size_t i = 0; i < ch.size(); ++i) {
        const size_t e = head + i * entry;
        w.u8(e + 0, uint8_t(i));
        w.u8(e + 1, ch[i].prn);
        w.u8(e + 2, ch[i].status);
        w.u8(e + 8, ch[i].elevation);
        // Halved so that a full circle fits one byte: 270 and 271 are both sent as 135.
        w.u8(e + 9, uint8_t((ch[i].azimuthDeg % 360) / 2));
        w.u16(e + 12, ch[i].prn ? SnrToCount(ch[i].snr) : 0);
    }
    return EncodeBlock(99, w.take());
}

Bytes EncodeRawObservations(uint16_t week, double secondsOfWeek, const std::array<RawObservation, 12>& obs)
{
    constexpr size_t head = 12, entry = 24;
    Writer w(head + 12 * entry);
    // Bytes 0 and 1 stay zero, so the week sits at 2 here, not at 0 as in EncodeChannels.
    w.u16(2, week);
    w.f64(4, secondsOfWeek);
    for (size_t i = 0; i < obs.size(); ++i) {
        const size_t e = head + i * entry;
        w.u8(e + 0, obs[i].prn);
        w.u8(e + 1, obs[i].snrCount);
        w.f64(e + 4, obs[i].pseudorange);
        w.f64(e + 12, obs[i].carrierCycles);
        w.f32(e + 20, obs[i].doppler);
    }
    return EncodeBlock(96, w.take());
}

Bytes EncodeEphemeris(uint8_t prn, const std::array<uint32_t, 30>& words)
{
    Writer w(4 + 30 * 4);
    w.u16(0, prn);
    for (size_t i = 0; i < words.size(); ++i) w.u32(4 + 4 * i, words[i]);
    return EncodeBlock(95, w.take());
}

Bytes EncodeIonoUtc(const std::array<uint32_t, 24>& words)
{
    Writer w(24 * 4);
    for (size_t i = 0; i < words.size(); ++i) w.u32(4 * i, words[i]);
    return EncodeBlock(94, w.take());
}

Bytes EncodeSbasEphemeris(uint8_t prn, const std::array<uint32_t, 10>& words)
{
    // Four header bytes, of which the PRN fills two, then ten words.
    Writer w(4 + 40);
    w.u16(0, prn);
    for (size_t i = 0; i < words.size(); ++i) w.u32(4 + 4 * i, words[i]);
    return EncodeBlock(93, w.take());
}

}  // namespace sim
