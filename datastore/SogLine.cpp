#include "datastore/SogLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datastore/FileLines.h"
#include "datastore/TextHygiene.h"
#include "datastore/TextLines.h"
#include "platform/base/Text.h"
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
    std::wstring remark = CleanFieldText(a.remark.Wide());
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

namespace {
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

void AppendInt(std::string& out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// "%.Nf" as the C library prints it (correctly rounded, half to even on an exact
// tie, the sign kept on a negative number that rounds to zero), for N up to 10,
// written at `p` (at most 30 bytes). The value times 10^N is split exactly into
// the rounded product and its error (a fused multiply-add), so the nearest whole
// number is known for sure unless the remainder sits at a half within the sum's
// own rounding. That case, an infinity, a NaN and numbers too large for the split
// give false: the C library prints them (SlowFixed).
bool QuickFixed(char*& p, double value, int decimals) {
    const double scale = kPowersOfTen[decimals];
    const double magnitude = std::fabs(value);
    const double product = magnitude * scale;
    if (!std::isfinite(value) || !(product < 0x1p52)) return false;
    const double error = std::fma(magnitude, scale, -product);  // magnitude * scale == product + error
    const double whole = std::nearbyint(product);
    const double rest = (product - whole) + error;  // product - whole is exact
    if (!(std::fabs(std::fabs(rest) - 0.5) > 0x1p-40)) return false;
    uint64_t units = static_cast<uint64_t>(whole);
    if (rest > 0.5) ++units;
    else if (rest < -0.5) --units;
    char digits[24];
    const size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
    if (std::signbit(value)) *p++ = '-';
    const size_t d = static_cast<size_t>(decimals);
    if (count <= d) {
        *p++ = '0';
        if (d) {
            *p++ = '.';
            std::memset(p, '0', d - count);
            p += d - count;
            std::memcpy(p, digits, count);
            p += count;
        }
    } else {
        std::memcpy(p, digits, count - d);
        p += count - d;
        if (d) {
            *p++ = '.';
            std::memcpy(p, digits + (count - d), d);
            p += d;
        }
    }
    return true;
}

void SlowFixed(std::string& out, double value, int decimals) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n > 0) out.append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

void AppendFixed(std::string& out, double value, int decimals) {
    char text[32];
    char* p = text;
    if (QuickFixed(p, value, decimals)) out.append(text, p);
    else SlowFixed(out, value, decimals);
}

// A line put together in a small buffer, handed to the output in few pieces.
class LineBuilder {
public:
    explicit LineBuilder(std::string& out) : out_(out) {}
    ~LineBuilder() { Flush(); }
    void Char(char c) {
        Room(1);
        *p_++ = c;
    }
    void Text(std::string_view text) {
        if (text.size() > kBytes / 4) {
            Flush();
            out_ += text;
            return;
        }
        Room(text.size());
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    void Int(int64_t value) {
        Room(24);
        p_ = std::to_chars(p_, p_ + 24, value).ptr;
    }
    // "%02d".
    void TwoDigits(int32_t value) {
        if (value >= 0 && value < 10) {
            Room(2);
            *p_++ = '0';
            *p_++ = static_cast<char>('0' + value);
            return;
        }
        Int(value);
    }
    void Fixed(double value, int decimals) {
        Room(32);
        if (QuickFixed(p_, value, decimals)) return;
        Flush();
        SlowFixed(out_, value, decimals);
    }

private:
    static constexpr size_t kBytes = 1024;
    void Room(size_t bytes) {
        if (static_cast<size_t>(buffer_ + kBytes - p_) < bytes) Flush();
    }
    void Flush() {
        out_.append(buffer_, p_);
        p_ = buffer_;
    }
    std::string& out_;
    char buffer_[kBytes];
    char* p_ = buffer_;
};

bool AsciiWithoutBreaks(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80 || c == ',' || c == '\r' || c == '\n') return false;
    return true;
}

bool AsciiWithoutBreaks(std::wstring_view text) {
    for (const wchar_t c : text)
        if (c >= 0x80 || c < 0 || c == L',' || c == L'\r' || c == L'\n') return false;
    return true;
}

// A text field as the form writes it, breaking characters blanked; the
// encoder is asked only for a text that is not plain ASCII. A field the line's
// format takes as a C string ends at its first NUL; a property is taken whole.
enum class Field { kCString, kWhole };

void AppendField(std::string& out, const TextForm& form, std::wstring_view text, Field field = Field::kCString) {
    if (field == Field::kCString) text = text.substr(0, text.find(L'\0'));
    if (AsciiWithoutBreaks(text)) {
        for (const wchar_t c : text) out += static_cast<char>(c);
        return;
    }
    const std::wstring clean = CleanFieldText(text);
    out += form.utf8 ? WideToUtf8(clean) : WideToMb(clean);
}

void AppendShortField(std::string& out, const TextForm& form, const ShortText& text) {
    const std::string_view utf8 = text.Utf8();
    if (utf8.find('\0') == std::string_view::npos && AsciiWithoutBreaks(utf8)) {
        out += utf8;
        return;
    }
    AppendField(out, form, std::wstring_view(text.Wide()));
}
}  // namespace

void SogLineWriter::TakeFeature(const FeatureAttributes& a) {
    feature_ = &a;
    head_.clear();
    AppendInt(head_, a.id);
    head_ += ',';
    AppendField(head_, form_, SectionWordOfForm(a.form));
    head_ += ',';
    name_.assign(1, ',');
    AppendShortField(name_, form_, a.name);
    name_ += ',';
    antennaRemark_.clear();
    AppendFixed(antennaRemark_, a.antennaHeight, 3);
    antennaRemark_ += ',';
    AppendShortField(antennaRemark_, form_, a.remark);
    antennaRemark_ += ',';
    tail_.clear();
    for (const auto& property : a.extProperties) {
        AppendField(tail_, form_, property, Field::kWhole);
        tail_ += ',';
    }
    tail_ += form_.lineEnd;
}

const std::string& SogLineWriter::Status(uint32_t statusId) {
    if (statusId != lastStatus_) {
        auto [at, added] = statuses_.try_emplace(statusId);
        if (added) {
            AppendField(at->second, form_, StatusWideOfId(statusId));
            at->second += ',';
        }
        lastStatus_ = statusId;
        lastStatusText_ = &at->second;
    }
    return *lastStatusText_;
}

void SogLineWriter::Append(std::string& out, const FeatureAttributes& a, int32_t pointIndex, const StoredVertex& r) {
    if (&a != feature_) TakeFeature(a);
    LineBuilder line(out);
    line.Text(head_);
    line.Int(pointIndex);
    line.Text(name_);
    line.Fixed(r.latitude, 10);
    line.Char(',');
    line.Fixed(r.longitude, 10);
    line.Char(',');
    line.Fixed(r.height, 3);
    line.Char(',');
    line.Text(antennaRemark_);
    line.Int(r.satsUsed);
    line.Char(',');
    line.Text(Status(r.statusId));
    line.Int(r.solutionType);
    line.Char(',');
    line.Fixed(r.pdop, 2);
    line.Char(',');
    line.Fixed(r.hdop, 2);
    line.Char(',');
    line.Fixed(r.vdop, 2);
    line.Char(',');
    line.Int(r.diffAge);
    line.Char(',');
    line.Fixed(static_cast<double>(r.residualSigma), 4);
    line.Char(',');
    line.Int(r.localYear);
    line.Char('-');
    line.TwoDigits(r.localMonth);
    line.Char('-');
    line.TwoDigits(r.localDay);
    line.Char(' ');
    line.TwoDigits(r.localHour);
    line.Char(':');
    line.TwoDigits(r.localMinute);
    line.Char(':');
    line.Fixed(r.localSecond, 2);
    line.Char(',');
    line.Int(r.gpsWeek);
    line.Char(',');
    line.Fixed(r.gpsSeconds, 0);
    line.Char(',');
    line.Text(tail_);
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
    if (n.year < kFirstYear || n.year > kLastYear) return false;
    // A vertex holds each part of the date and time in a byte: a part beyond
    // what a byte holds (no clock gives one) is damage, and the line is kept as
    // it stands rather than rewritten with another number.
    for (int32_t part : {n.month, n.day, n.hour, n.minute})
        if (part < INT8_MIN || part > INT8_MAX) return false;
    r.localYear = static_cast<int16_t>(n.year);
    r.localMonth = static_cast<int8_t>(n.month);
    r.localDay = static_cast<int8_t>(n.day);
    r.localHour = static_cast<int8_t>(n.hour);
    r.localMinute = static_cast<int8_t>(n.minute);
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
