// One line of the ".sog" record file: twenty comma-terminated fields (feature id,
// section word, point index, name, position, antenna height, remark, fix
// quality, date and time, GPS time) followed by the extended properties, each
// also ended by a comma, then CR LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "datastore/Feature.h"
#include "datastore/FileLines.h"

// The whole line, CR LF included. Commas and line breaks inside the text
// fields are blanked so that no field ever shifts.
std::wstring FormatSogLine(const FeatureAttributes& attributes, int32_t pointIndex, const StoredVertex& record);

// The same line as a file of the given form holds it, made straight as bytes:
// byte for byte form.Encode(FormatSogLine(...)), at a small part of the cost
// (no wide text, no format string read, a feature's fields encoded once for all
// its vertices). For writing many lines at once: a whole file's rewrite.
class SogLineWriter {
public:
    explicit SogLineWriter(const TextForm& form) : form_(form) {}
    // Appends the line of one vertex to `out`. The feature's fields are taken
    // from `attributes` when it is another feature than the last line's, so
    // they must not change while this writer writes the feature's lines.
    void Append(std::string& out, const FeatureAttributes& attributes, int32_t pointIndex, const StoredVertex& v);

private:
    void TakeFeature(const FeatureAttributes& attributes);
    const std::string& Status(uint32_t statusId);

    TextForm form_;
    const FeatureAttributes* feature_ = nullptr;
    std::string head_;           // "id,section,"
    std::string name_;           // ",name,"
    std::string antennaRemark_;  // "antenna,remark,"
    std::string tail_;           // each property and its comma, then the line end
    uint32_t lastStatus_ = UINT32_MAX;
    const std::string* lastStatusText_ = nullptr;
    std::unordered_map<uint32_t, std::string> statuses_;  // "status," by status id
};

struct SogLineData {
    int32_t id = 0;
    int32_t form = kFormPoint;
    FeatureAttributes attributes;
    StoredVertex record;
};

// Parses a line (without its line end). False when the line cannot give a
// vertex: not a whole record of the layout above (cut short, a field shifted
// or damaged, a section word other than "[POINT]", "[LINE]" or "[SURFACE]", a
// NUL anywhere), dated outside 2008..2222 or with a month, day, hour or
// minute beyond a byte (-128..127), or placed where no survey can be (a
// latitude, longitude or height outside the entries' ranges; an antenna height
// only needs to be finite).
// The record has its UTC date and time from its GPS time, which the line keeps.
bool ParseSogLine(std::wstring_view line, SogLineData& out);

class TextFileLines;

// The bytes of the row TextFileLines gave last, as a reader keeps them (a CR
// ending it before its LF is not the row's).
std::string_view SogRowBytes(const TextFileLines& lines);
// Whether that row is a record the data file's reader takes (a whole line of the
// layout above, no CR inside it, longer than any short stray line, a GPS week
// from 1486 on); `out` then holds it.
bool ReadSogRow(const TextFileLines& lines, SogLineData& out);
