#include "datastore/SogLine.h"

#include <cmath>
#include <vector>

#include "datastore/TextHygiene.h"
#include "platform/base/Format.h"

namespace {
constexpr int kFixedFields = 20;
constexpr size_t kMaxProperties = 1000;
constexpr int32_t kFirstYear = 2008;
constexpr int32_t kLastYear = 2222;

// Field k is the text between the k-th and the (k+1)-th comma; the text after
// the last comma is not a field.
std::vector<std::wstring_view> SplitCommaTerminated(std::wstring_view line) {
    std::vector<std::wstring_view> fields;
    size_t start = 0;
    for (size_t comma = line.find(L','); comma != std::wstring_view::npos; comma = line.find(L',', start)) {
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));  // the unterminated rest, kept for field lookups
    return fields;
}

bool IsInt(std::wstring_view text) { return ParseInt32(text).has_value(); }
bool IsReal(std::wstring_view text) { return ParseDouble(text).has_value(); }

// "year-month-day hour:minute:seconds", each part a number.
bool IsDateTime(std::wstring_view text) {
    const size_t blank = text.find(L' ');
    if (blank == std::wstring_view::npos) return false;
    const std::wstring_view date = text.substr(0, blank), time = text.substr(blank + 1);
    const size_t d1 = date.find(L'-'), d2 = d1 == std::wstring_view::npos ? d1 : date.find(L'-', d1 + 1);
    const size_t t1 = time.find(L':'), t2 = t1 == std::wstring_view::npos ? t1 : time.find(L':', t1 + 1);
    if (d2 == std::wstring_view::npos || t2 == std::wstring_view::npos) return false;
    return IsInt(date.substr(0, d1)) && IsInt(date.substr(d1 + 1, d2 - d1 - 1)) && IsInt(date.substr(d2 + 1)) &&
           IsInt(time.substr(0, t1)) && IsInt(time.substr(t1 + 1, t2 - t1 - 1)) && IsReal(time.substr(t2 + 1));
}

// Only a whole record of the writer's layout counts: twenty fields and every
// property each ended by a comma, and every number field a complete number. A
// line cut short by a crash or a full card, or shifted by a stray comma, fails.
bool IsWholeRecord(const std::vector<std::wstring_view>& f) {
    if (f.size() < kFixedFields + 1 || !f.back().empty()) return false;
    for (int k : {0, 2, 9, 11, 15, 18})
        if (!IsInt(f[k])) return false;
    for (int k : {4, 5, 6, 7, 12, 13, 14, 16, 19})
        if (!IsReal(f[k])) return false;
    return IsDateTime(f[17]);
}

int32_t Int(std::wstring_view text) { return _wtoi(std::wstring(text).c_str()); }
double Dbl(std::wstring_view text) { return _wtof(std::wstring(text).c_str()); }
}  // namespace

std::wstring FormatSogLine(const FeatureAttributes& a, int32_t pointIndex, const SolutionRecord& r) {
    std::wstring name = CleanFieldText(a.name);
    std::wstring remark = CleanFieldText(a.remark);
    std::wstring status = CleanFieldText(r.statusText);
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
    std::vector<std::wstring_view> f = SplitCommaTerminated(line);
    if (!IsWholeRecord(f)) return false;
    const size_t terminated = f.size() - 1;  // fields that end in a comma
    auto field = [&f, terminated](size_t k) -> std::wstring_view { return k < terminated ? f[k] : std::wstring_view{}; };

    SolutionRecord& r = out.record;
    r = SolutionRecord{};

    // Field 17: "year-month-day hour:minute:seconds".
    std::wstring_view when = field(17);
    size_t dash1 = when.find(L'-');
    size_t dash2 = dash1 == std::wstring_view::npos ? dash1 : when.find(L'-', dash1 + 1);
    r.localYear = Int(when.substr(0, dash1));
    if (r.localYear < kFirstYear || r.localYear > kLastYear) return false;
    if (dash1 != std::wstring_view::npos) {
        r.localMonth = Int(when.substr(dash1 + 1, dash2 == std::wstring_view::npos ? std::wstring_view::npos : dash2 - dash1 - 1));
        if (dash2 != std::wstring_view::npos) r.localDay = Int(when.substr(dash2 + 1));
    }
    size_t blank = when.find(L' ');
    if (blank != std::wstring_view::npos) {
        std::wstring_view time = when.substr(blank + 1);
        size_t c1 = time.find(L':');
        size_t c2 = c1 == std::wstring_view::npos ? c1 : time.find(L':', c1 + 1);
        r.localHour = Int(time.substr(0, c1));
        if (c1 != std::wstring_view::npos) {
            r.localMinute = Int(time.substr(c1 + 1, c2 == std::wstring_view::npos ? std::wstring_view::npos : c2 - c1 - 1));
            if (c2 != std::wstring_view::npos) r.localSecond = Dbl(time.substr(c2 + 1));
        }
    }

    out.id = Int(field(0));
    std::wstring section(field(1));
    out.form = section.find(L"[POINT]") != std::wstring::npos     ? kFormPoint
               : section.find(L"[LINE]") != std::wstring::npos    ? kFormLine
               : section.find(L"[SURFACE]") != std::wstring::npos ? kFormSurface
                                                                   : kFormPoint;
    FeatureAttributes& a = out.attributes;
    a = FeatureAttributes{};
    a.id = out.id;
    a.form = out.form;
    a.sectionText = section;
    SetPointIndex(r, Int(field(2)));
    a.name = field(3);
    r.latitude = Dbl(field(4));
    r.longitude = Dbl(field(5));
    r.height = Dbl(field(6));
    a.antennaHeight = Dbl(field(7));
    a.remark = field(8);
    r.satsUsed = Int(field(9));
    r.statusText = field(10);
    r.solutionType = Int(field(11));
    r.pdop = Dbl(field(12));
    r.hdop = Dbl(field(13));
    r.vdop = Dbl(field(14));
    r.diffAge = Int(field(15));
    r.residualSigma = static_cast<float>(Dbl(field(16)));
    r.gpsWeek = Int(field(18));
    r.gpsSeconds = Dbl(field(19));
    for (size_t k = kFixedFields; k < terminated && a.extProperties.size() < kMaxProperties; ++k)
        a.extProperties.emplace_back(f[k]);
    // A number too large to hold ("1e999") is damage, not a position: the line
    // is kept as it stands instead of being rewritten as "inf".
    for (double v : {r.latitude, r.longitude, r.height, a.antennaHeight, r.pdop, r.hdop, r.vdop, r.localSecond,
                     r.gpsSeconds, static_cast<double>(r.residualSigma)})
        if (!std::isfinite(v)) return false;
    return true;
}
