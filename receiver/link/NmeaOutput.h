// NMEA-0183 sentences repeating the current solution on a serial port for
// other devices: GGA per fix; ZDA, GLL, RMC, GSA and GSV once a second.
#pragma once
#include <string>

#include "receiver/SolutionRecord.h"

// The sentence (ending in '*') with its checksum and CR LF.
std::wstring AppendNmeaChecksum(const std::wstring& sentence);

class CNmeaOutput {
public:
    void SetSolution(const SolutionRecord& record);
    bool HasFix() const { return hasFix_; }

    std::wstring BuildGGA() const;
    std::wstring BuildZDA() const;
    std::wstring BuildGLL() const;
    std::wstring BuildRMC() const;
    std::wstring BuildGSA() const;
    // One sentence per four satellites, each with checksum and CR LF.
    std::wstring BuildGSV() const;

private:
    bool hasFix_ = false;
    SolutionRecord record_;
};
