// One satellite channel of a position solution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SatInfoRecord {
    int32_t prn = 0;        // 0 for an empty channel
    int32_t status = 0;     // channel status bits, see SatStatusTexts
    int32_t elevation = 0;  // whole degrees
    int32_t azimuth = 0;    // whole degrees
    double snr = 0.0;       // dB-Hz, 0.0 when not available

    bool operator==(const SatInfoRecord&) const = default;
};

enum SatChannelStatus : int32_t {
    kSatCodeLock = 1,
    kSatCarrierLock = 2,
    kSatBitLock = 4,
    kSatFrameSync = 8,
    kSatFrameSyncNewEpoch = 16,
    kSatChannelReset = 32,
    kSatPhaseLock = 64,
};

// The text of one status bit ("Code lock." ...), empty for any other value.
std::wstring SatStatusBitText(int32_t bit);
// The texts of the bits set in a status word, lowest bit first.
std::vector<std::wstring> SatStatusTexts(int32_t status);
