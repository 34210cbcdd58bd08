// The position solution of one epoch as the rest of the program sees it.
#pragma once

#include "receiver/SatInfoRecord.h"
#include "receiver/StatusText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The 24 channels of a solution, held apart from the record and made on the
// first write: a record without them (every vertex of a data file read back,
// every record the store keeps) is then a third of the size. Copies are deep.
class SatelliteChannels {
public:
    static constexpr size_t kCount = 24;
    SatelliteChannels() = default;
    SatelliteChannels(const SatelliteChannels& other)
        : channels_(other.channels_ ? std::make_unique<Array>(*other.channels_) : nullptr) {}
    SatelliteChannels& operator=(const SatelliteChannels& other)
    {
        if (this != &other) channels_ = other.channels_ ? std::make_unique<Array>(*other.channels_) : nullptr;
        return *this;
    }
    SatelliteChannels(SatelliteChannels&&) noexcept = default;
    SatelliteChannels& operator=(SatelliteChannels&&) noexcept = default;

    const SatInfoRecord& operator[](size_t i) const { return channels_ ? (*channels_)[i] : None()[i]; }
    SatInfoRecord& operator[](size_t i)
    {
        if (!channels_) channels_ = std::make_unique<Array>();
        return (*channels_)[i];
    }
    static constexpr size_t size() { return kCount; }
    // Channels never written compare equal to empty ones.
    bool operator==(const SatelliteChannels& other) const
    {
        return (channels_ ? *channels_ : None()) == (other.channels_ ? *other.channels_ : None());
    }

private:
    using Array = std::array<SatInfoRecord, kCount>;
    static const Array& None()
    {
        static const Array none{};
        return none;
    }
    std::unique_ptr<Array> channels_;
};

struct SolutionRecord {
    double pdop = 0.0;
    double hdop = 0.0;
    double vdop = 0.0;
    int32_t satsTracked = 0;
    int32_t satsUsed = 0;
    std::array<int32_t, 4> blockA{};  // owned by the record screens; copied unchanged
    StatusText statusText;
    int32_t solutionType = 0;  // 0 none, 1 2D, 2 3D, 3 differential 2D, 4..6 differential 3D
    std::array<int32_t, 2> blockB{};
    int32_t localYear = 0, localMonth = 0, localDay = 0;
    int32_t localHour = 0, localMinute = 0;
    double localSecond = 0.0;
    int32_t utcYear = 0, utcMonth = 0, utcDay = 0;
    int32_t utcHour = 0, utcMinute = 0;
    int32_t valid = 0;  // here rather than first: the record is 8 bytes smaller for it
    double utcSecond = 0.0;
    double latitude = 0.0;   // degrees WGS-84
    double longitude = 0.0;  // degrees WGS-84
    double height = 0.0;     // metres, as the receiver reports it
    double north = 0.0, east = 0.0, up = 0.0;  // local grid
    double projNorth = 0.0, projEast = 0.0, projHeight = 0.0;  // projection alone
    SatelliteChannels satellites;
    std::array<int32_t, 7> blockD{};
    int32_t gpsWeek = 0;
    double gpsSeconds = 0.0;
    int32_t obsWeek = 0;
    double obsSeconds = 0.0;
    int32_t diffAge = 0;
    float residualSigma = 0.0f;
    int32_t wordE = 0;

    bool operator==(const SolutionRecord&) const = default;
};

// String-table ids of the status texts that are translated (0 for the others).
inline constexpr uint32_t kStrStatusNone = 197;
inline constexpr uint32_t kStrStatusDif2D = 198;
inline constexpr uint32_t kStrStatusDif3D = 199;
uint32_t SolutionStatusStringId(int32_t solutionType);

// Looks a user-interface string up by id; empty function: English texts.
using StringLookup = std::function<std::wstring(uint32_t id)>;
// "None", "2D", "3D", "Dif 2D", "Dif 3D", or the type number for any other value.
std::wstring SolutionStatusText(int32_t solutionType, const StringLookup& lookup = {});

// The epochs of a feature, one record after another.
class SolutionRecordArray {
public:
    size_t GetSize() const { return records_.size(); }
    void Add(const SolutionRecord& r) { records_.push_back(r); }
    const SolutionRecord& GetAt(size_t index) const { return records_.at(index); }
    // Out of range throws std::out_of_range.
    void SetAt(size_t index, const SolutionRecord& r) { records_.at(index) = r; }
    // A range outside the array removes nothing.
    void RemoveAt(size_t index, size_t count = 1);
    void RemoveAll() { records_.clear(); }

private:
    std::vector<SolutionRecord> records_;
};
