// What the satellite table and the sky plot take from a solution: the first
// 12 satellite entries, a cache that tells whether they changed, and the
// table's row texts.
#pragma once

#include "receiver/SolutionRecord.h"

#include <array>
#include <string>
#include <vector>

inline constexpr int kShownSatelliteSlots = 12;

// Code lock is the green state in every page.
inline bool HasCodeLock(const SatInfoRecord& s) { return (s.status & kSatCodeLock) != 0; }

class CSatelliteCache {
public:
    // True when the satellites differ from the last ones taken (PRN, status,
    // elevation or azimuth of the first tracked-count entries, the count
    // clamped to 12; the signal-to-noise ratio alone is no change). A change
    // is taken into the cache.
    bool Update(const SolutionRecord& record);
    size_t Size() const { return cached_.size(); }

private:
    struct Entry {
        int prn, status, elevation, azimuth;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> cached_;
    bool primed_ = false;
};

struct SatelliteRow {
    int slot = 0;   // row index: the entry's slot
    int image = 0;  // 1 with code lock
    std::wstring prn, snr, elevation, azimuth, status;
};

// Rows of the satellite table: slots with a PRN and a ratio of at least 0.1.
std::vector<SatelliteRow> SatelliteTableRows(const SolutionRecord& record);
// The texts of the set status bits, in bit order.
std::wstring ChannelStatusText(int status);
