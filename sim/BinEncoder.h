// Builds the receiver's "$BIN" blocks from field values. Written from the
// block tables on its own (not from the program's decoder), so that tests
// comparing the two catch an offset slip in either.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

// "$BIN", id, length, data, 16-bit data sum, CR LF.
Bytes EncodeBlock(uint16_t id, const Bytes& data);

struct PositionFields {
    uint8_t diffAge = 0;
    uint8_t satsUsed = 0;
    uint16_t week = 0;
    double secondsOfWeek = 0.0;
    double latitude = 0.0;
    double longitude = 0.0;
    float height = 0.0f;
    float velNorth = 0.0f, velEast = 0.0f, velUp = 0.0f;
    float residualSigma = 0.0f;
    uint16_t navMode = 0;
    uint16_t extra = 0;
};
Bytes EncodePosition(const PositionFields& f);  // id 1, 52 data bytes

struct DopFields {
    uint32_t trackedMask = 0;
    uint32_t usedMask = 0;
    uint16_t sbasFlags = 0;
    double hdop = 0.0;  // sent in tenths
    double vdop = 0.0;
    uint16_t spare = 0;
};
Bytes EncodeDop(const DopFields& f);  // id 2, 16 data bytes

struct ChannelFields {
    uint8_t prn = 0;
    uint8_t status = 0;
    uint8_t elevation = 0;     // degrees
    uint16_t azimuthDeg = 0;   // degrees, sent halved
    double snr = 0.0;          // dB-Hz, sent as a raw count
};
// id 99: 12-byte head (week, seconds) and 12 entries of 24 bytes.
Bytes EncodeChannels(uint16_t week, double secondsOfWeek, const std::array<ChannelFields, 12>& ch);
// Raw count for a signal-to-noise ratio: 10·log10(count·4096·0.0125) = snr.
uint16_t SnrToCount(double snr);

struct RawObservation {
    uint8_t prn = 0;
    double pseudorange = 0.0;  // metres
    double carrierCycles = 0.0;
    float doppler = 0.0f;
    uint8_t snrCount = 0;
};
// id 96: spare, week, seconds, then 12 entries of 24 bytes.
Bytes EncodeRawObservations(uint16_t week, double secondsOfWeek, const std::array<RawObservation, 12>& obs);
// id 95: one satellite's broadcast subframes (three of ten 32-bit words).
Bytes EncodeEphemeris(uint8_t prn, const std::array<uint32_t, 30>& words);
// id 94: ionosphere and UTC parameters (raw words).
Bytes EncodeIonoUtc(const std::array<uint32_t, 24>& words);
// id 93: one SBAS satellite's ephemeris (raw words).
Bytes EncodeSbasEphemeris(uint8_t prn, const std::array<uint32_t, 10>& words);

}  // namespace sim
