// Texts of the status line's labels, from the values the main frame pushes.
#pragma once

#include <string>

// Residual standard deviation: "999" above 1000, whole above 100, one decimal above 10, else two.
std::wstring ResidualText(float residual);
// Satellites used: the count from 1 to 23, else "0".
std::wstring SatellitesText(int satsUsed);
// Elapsed static recording from its start to `nowSeconds` (GPS seconds of week):
// "h:mm" from an hour, "m:ss" from a minute, else seconds. Empty (the label
// keeps its text) when recording has not started or nothing elapsed; a week
// rollover in between is bridged.
std::wstring ElapsedText(double startSeconds, unsigned nowSeconds);
