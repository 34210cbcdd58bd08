#pragma once
// Degree/minute/second texts of angles given in decimal degrees.
#include <string>

// style 0: packed dd.mmss ("112.30051234"); any other style: with the unit signs
// of the string table ("112d30m05.1234s"). decimals: digits after the second.
std::wstring FormatDms(double degrees, int style, int decimals);

// Same text with explicit unit signs, for callers that do not use the string table.
std::wstring FormatDmsWithSigns(double degrees, int decimals, const std::wstring& degreeSign,
                                const std::wstring& minuteSign, const std::wstring& secondSign);

// Style 0 alone: "112.30051234".
std::wstring FormatDmsPacked(double degrees, int decimals);

// "112,30,05.1234" for separator ','.
std::wstring FormatDmsCompact(double degrees, wchar_t separator, int decimals);

// String table ids of the degree, minute and second signs.
constexpr unsigned kIdsDegreeSign = 341;
constexpr unsigned kIdsMinuteSign = 342;
constexpr unsigned kIdsSecondSign = 343;
