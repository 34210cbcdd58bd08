// A vertex as a data file keeps it: what its record line holds, its UTC time
// and the local grid position worked out from it, in 136 bytes of plain
// values, against the 304 of a whole solution with its channels and receiver
// blocks. A file of a million points is then less than half the memory, and
// vertices copy as bytes. The parts of the local date and time are held in the
// fewest bytes that hold them (a line whose month, day, hour or minute does not
// fit a byte is no record: see ParseSogLine).
// The field names are the solution's, so code reads a vertex as it reads one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "receiver/SolutionRecord.h"

struct StoredVertex {
    double latitude = 0.0;   // degrees WGS-84
    double longitude = 0.0;  // degrees WGS-84
    double height = 0.0;     // metres, as the receiver reported it
    double north = 0.0, east = 0.0, up = 0.0;  // local grid
    double pdop = 0.0, hdop = 0.0, vdop = 0.0;
    double localSecond = 0.0;
    double gpsSeconds = 0.0;
    double utcSecond = 0.0;
    int32_t satsUsed = 0;
    int32_t solutionType = 0;
    int32_t gpsWeek = 0;
    int32_t diffAge = 0;
    int32_t wordE = 0;  // the point index (see PointIndexOf)
    float residualSigma = 0.0f;
    uint32_t statusId = 0;  // the status text, one copy per distinct text (StatusWideOfId)
    int16_t localYear = 0;
    int16_t utcYear = 0;
    int8_t localMonth = 0, localDay = 0, localHour = 0, localMinute = 0;
    int8_t utcMonth = 0, utcDay = 0, utcHour = 0, utcMinute = 0;

    StoredVertex() = default;
    // What a record line keeps of a solution and its UTC time; the rest
    // (channels, receiver blocks and projection fields) is not stored.
    StoredVertex(const SolutionRecord& record);  // NOLINT: a solution is stored as a vertex
    SolutionRecord ToRecord() const;
    explicit operator SolutionRecord() const { return ToRecord(); }  // NOLINT: read as a solution

    StatusText Status() const;
    std::wstring StatusWide() const;
    void SetStatus(std::wstring_view text);

    bool operator==(const StoredVertex&) const = default;
};
static_assert(std::is_trivially_copyable_v<StoredVertex>);
static_assert(sizeof(StoredVertex) == 136);

inline int32_t PointIndexOf(const StoredVertex& v) { return v.wordE; }
inline void SetPointIndex(StoredVertex& v, int32_t index) { v.wordE = index; }

// The status texts vertices name by number, shared by every store of the
// process and safe to use from any thread. Id 0 is the empty text.
uint32_t StatusTextId(std::wstring_view text);
std::wstring StatusWideOfId(uint32_t id);

// A vertex's UTC date and time from its GPS time (leap seconds removed), as a
// record line read back has them; untouched without a valid GPS time.
void FillUtcFromGpsTime(StoredVertex& vertex);
