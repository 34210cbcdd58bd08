// One line of the ".sog" record file: twenty comma-terminated fields (feature id,
// section word, point index, name, position, antenna height, remark, fix
// quality, date and time, GPS time) followed by the extended properties, each
// also ended by a comma, then CR LF.
#pragma once
#include <string>
#include <string_view>

#include "datastore/Feature.h"

// The whole line, CR LF included. Commas and line breaks inside the text
// fields are blanked so that no field ever shifts.
std::wstring FormatSogLine(const FeatureAttributes& attributes, int32_t pointIndex, const StoredVertex& record);

struct SogLineData {
    int32_t id = 0;
    int32_t form = kFormPoint;
    FeatureAttributes attributes;
    StoredVertex record;
};

// Parses a line (without its line end). False when the line cannot give a
// vertex: not a whole record of the layout above (cut short, a field shifted
// or damaged, a section word other than "[POINT]", "[LINE]" or "[SURFACE]", a
// NUL anywhere), dated outside 2008..2222, or placed where no survey can be (a
// latitude, longitude, height or antenna height outside the entries' ranges).
// The record has its UTC date and time from its GPS time, which the line keeps.
bool ParseSogLine(std::wstring_view line, SogLineData& out);
