// The fix's local date and time from its UTC date and time and the time-zone
// setting ("hh.mmss" east of UTC, "-" for west).
#pragma once

#include "receiver/SolutionRecord.h"

#include <string>

// Zone offset in seconds; missing parts count 0.
long ZoneOffsetSeconds(const std::wstring& zone);
// Leaves the local fields unchanged when the UTC year, month or day is 0.
void AdjustDateTime(SolutionRecord& record, const std::wstring& zone);
