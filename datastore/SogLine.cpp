#include "datastore/SogLine.h"

#include <cmath>
#include <vector>

#include "datastore/FileLines.h"
#include "datastore/TextHygiene.h"
#include "datastore/TextLines.h"
#include "platform/base/Format.h"
#include "shell/helpers/ValueRange.h"

namespace {
constexpr int kFixedFields = 20;
constexpr size_t kMaxProperties = 1000;
constexpr int32_t kFirstYear = 2008;
constexpr int32_t kLastYear = 2222;
// Shorter lines cannot hold a record (a CR ending the line counts).
constexpr size_t kShortestRecordLine = 10;
constexpr int32_t kFirstRecordWeek = 1486;

// Field k is the text between the k-th and the (k+1)-th comma; the text after
// the last comma is not a field. The list is the caller's, reused line after line.
void SplitCommaTerminated(std::wstring_view line, std::vector<std::wstring_view>& fields) {
    fields.clear();
    size_t start = 0;
    for (size_t comma = line.find(L','); comma != std::wstring_view::npos; comma = line.find(L',', start)) {
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));  // the unterminated rest, kept for field lookups
}

// The numbers of a whole record, each read once while the record is checked.
struct RecordNumbers {
    int32_t ints[kFixedFields] = {};
    double reals[kFixedFields] = {};
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
};

bool ReadInt(std::wstring_view text, int32_t& out) {
    const auto v = ParseInt32(text);
    if (v) out = *v;
    return v.has_value();
}

bool ReadReal(std::wstring_view text, double& out) {
    const auto v = ParseDouble(text);
    if (v) out = *v;
    return v.has_value();
}

// "year-month-day hour:minute:seconds", each part a number.
bool ReadDateTime(std::wstring_view text, RecordNumbers& n) {
    const size_t blank = text.find(L' ');
    if (blank == std::wstring_view::npos) return false;
    const std::wstring_view date = text.substr(0, blank), time = text.substr(blank + 1);
    const size_t d1 = date.find(L'-'), d2 = d1 == std::wstring_view::npos ? d1 : date.find(L'-', d1 + 1);
    const size_t t1 = time.find(L':'), t2 = t1 == std::wstring_view::npos ? t1 : time.find(L':', t1 + 1);
    if (d2 == std::wstring_view::npos || t2 == std::wstring_view::npos) return false;
    return ReadInt(date.substr(0, d1), n.year) && ReadInt(date.substr(d1 + 1, d2 - d1 - 1), n.month) &&
           ReadInt(date.substr(d2 + 1), n.day) && ReadInt(time.substr(0, t1), n.hour) &&
           ReadInt(time.substr(t1 + 1, t2 - t1 - 1), n.minute) && ReadReal(time.substr(t2 + 1), n.second);
}

// Only a whole record of the writer's layout counts: twenty fields and every
// property each ended by a comma, and every number field a complete number. A
// line cut short by a crash or a full card, or shifted by a stray comma, fails.
bool IsWholeRecord(const std::vector<std::wstring_view>& f, RecordNumbers& n) {
    if (f.size() < kFixedFields + 1 || !f.back().empty()) return false;
    for (int k : {0, 2, 9, 11, 15, 18})
        if (!ReadInt(f[k], n.ints[k])) return false;
    for (int k : {4, 5, 6, 7, 12, 13, 14, 16, 19})
        if (!ReadReal(f[k], n.reals[k])) return false;
    return ReadDateTime(f[17], n);
}

}  // namespace

std::wstring FormatSogLine(const FeatureAttributes& a, int32_t pointIndex, const StoredVertex& r) {
    std::wstring name = CleanFieldText(a.name.Wide());
    std::wstring remark = CleanFieldText(a.remark);
    std::wstring status = CleanFieldText(r.StatusWide());
    std::wstring section = SectionWordOfForm(a.form);
    std::wstring line;
    line.reserve(256);
    line += FormatW(L"%d,%s,", a.id, section.c_str());
    line += FormatW(L"%d,%s,%.10f,%.10f,%.3f,%.3f,%s,", pointIndex, name.c_str(), r.latitude, r.longitude, r.height,
                    a.antennaHeight, remark.c_str());
    line += FormatW(L"%d,%s,%d,%.2f,%.2f,%.2f,%d,%.4f,", r.satsUsed, status.c_str(), r.solutionType, r.pdop, r.hdop,
                    r.vdop, r.diffAge, static_cast<double>(r.residualSigma));
    line += FormatW(L"%d-%02d-%02d %02d:%02d:%.2f,%d,%.0f,", r.localYear, r.localMonth, r.localDay, r.localHour,
                    r.localMinute, r.localSecond, r.gpsWeek, r.gpsSeconds);
    for (const auto& property : a.extProperties) {
        line += CleanFieldText(property);
        line += L',';
    }
    line += L"\r\n";
    return line;
}

bool ParseSogLine(std::wstring_view line, SogLineData& out) {
    // A NUL is damage, never text a surveyor stored, and the writer could not give it back.
    if (line.find(L'\0') != std::wstring_view::npos) return false;
    thread_local std::vector<std::wstring_view> fields;
    std::vector<std::wstring_view>& f = fields;
    SplitCommaTerminated(line, f);
    RecordNumbers n;
    if (!IsWholeRecord(f, n)) return false;
    const size_t terminated = f.size() - 1;  // fields that end in a comma

    StoredVertex& r = out.record;
    r = StoredVertex{};
    r.localYear = n.year;
    if (r.localYear < kFirstYear || r.localYear > kLastYear) return false;
    r.localMonth = n.month;
    r.localDay = n.day;
    r.localHour = n.hour;
    r.localMinute = n.minute;
    r.localSecond = n.second;

    out.id = n.ints[0];
    // Only the writer's own words: a damaged one ("[LI\0NE]") is no record, where
    // reading it as a point would turn a line into points at the next rewrite.
    const std::wstring_view section = f[1];
    if (section == L"[POINT]") out.form = kFormPoint;
    else if (section == L"[LINE]") out.form = kFormLine;
    else if (section == L"[SURFACE]") out.form = kFormSurface;
    else return false;
    FeatureAttributes& a = out.attributes;
    a = FeatureAttributes{};
    a.id = out.id;
    a.form = out.form;
    a.sectionText = section;
    SetPointIndex(r, n.ints[2]);
    a.name = f[3];
    r.latitude = n.reals[4];
    r.longitude = n.reals[5];
    r.height = n.reals[6];
    a.antennaHeight = n.reals[7];
    a.remark = f[8];
    r.satsUsed = n.ints[9];
    r.SetStatus(f[10]);
    r.solutionType = n.ints[11];
    r.pdop = n.reals[12];
    r.hdop = n.reals[13];
    r.vdop = n.reals[14];
    r.diffAge = n.ints[15];
    r.residualSigma = static_cast<float>(n.reals[16]);
    r.gpsWeek = n.ints[18];
    r.gpsSeconds = n.reals[19];
    for (size_t k = kFixedFields; k < terminated && a.extProperties.size() < kMaxProperties; ++k)
        a.extProperties.emplace_back(f[k]);
    // A number too large to hold ("1e999") is damage, not a position: the line
    // is kept as it stands instead of being rewritten as "inf".
    for (double v : {r.latitude, r.longitude, r.height, a.antennaHeight, r.pdop, r.hdop, r.vdop, r.localSecond,
                     r.gpsSeconds, static_cast<double>(r.residualSigma)})
        if (!std::isfinite(v)) return false;
    // Nor is a position no survey can have: the line stays as it stands. Any
    // finite antenna height is a record's: earlier builds took every one typed,
    // a negative one included.
    if (!InRange(Quantity::kLatitude, r.latitude) || !InRange(Quantity::kLongitude, r.longitude) ||
        !InRange(Quantity::kHeight, r.height))
        return false;
    FillUtcFromGpsTime(r);
    return true;
}

std::string_view SogRowBytes(const TextFileLines& lines) {
    std::string_view bytes = lines.Bytes();
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return bytes;
}

bool ReadSogRow(const TextFileLines& lines, SogLineData& out) {
    if (lines.TooLong()) return false;
    // A CR inside the line would cut what follows it off: the line is no record.
    if (SogRowBytes(lines).find('\r') != std::string_view::npos) return false;
    const std::wstring_view raw = lines.Text();
    return raw.size() > kShortestRecordLine && ParseSogLine(CutAtLineEnd(raw), out) &&
           out.record.gpsWeek >= kFirstRecordWeek;
}
