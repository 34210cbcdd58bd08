#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct DateRecord {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

struct HmsRecord {
    int32_t hours = 0;
    int32_t minutes = 0;
    double seconds = 0.0;
};

// Reads "year-month-day hours:minutes:seconds"; missing or non-numeric fields read as 0.
// Always returns true.
bool ParseDateTime(std::wstring text, DateRecord& date, HmsRecord& time);

// The compiler's date text ("Dec 20 2010", "Jun  5 2011") as "2010-12-20" / "2011-6-5";
// empty when the text is too short to be one.
std::wstring FormatBuildDate(std::string_view compilerDate);

HmsRecord SecondsToHms(int32_t seconds);

// Direction from (x0, y0) to (x1, y1) in screen coordinates (y down), in degrees:
// 360 straight up, 270 to the right, 180 down, 90 to the left.
double ScreenBearing(int x0, int y0, int x1, int y1);
