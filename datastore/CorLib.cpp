#include "datastore/CorLib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "datastore/FileLines.h"
#include "datastore/TextHygiene.h"
#include "datastore/TextLines.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/Geodesy.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "shell/helpers/DmsText.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParamFile.h"

namespace {
constexpr size_t kShortestLine = 5;
constexpr size_t kReadBlock = 64 * 1024;
// A point's line is some 40 to 60 bytes; reserving by the shorter end leaves
// untouched room, which costs no memory until it is used.
constexpr uint64_t kTypicalLine = 40;
constexpr uint64_t kMaxReserve = uint64_t(1) << 21;
constexpr double kRadToDeg = 57.29577951308402;
constexpr UINT kStrDegreeSymbol = 402;
constexpr UINT kStrMinuteSymbol = 403;

const wchar_t* const kFilterKeys[] = {L"DisplayFilterPar.bSurvey", L"DisplayFilterPar.bControl",
                                      L"DisplayFilterPar.bInput", L"DisplayFilterPar.bCalculate",
                                      L"DisplayFilterPar.bStakeout"};

bool Field(const std::wstring& line, int index, wchar_t sep, std::wstring& out) {
    return ExtractSubString(out, line, index, sep);
}

bool IsNumber(const std::wstring& text) { return ParseDouble(text).has_value(); }

// A point only when the line is whole: the writer's seven fields, each ended
// by a comma, the kind and the source numbers. A line cut short by a crash or a
// full card ("99" of "99.999") or shifted by a stray comma is no point.
template <class Char>
bool CutLibraryLine(std::basic_string_view<Char> line, std::basic_string_view<Char> (&f)[7], int32_t& kind,
                    int32_t& source) {
    constexpr int kFields = 7;
    if (line.size() < kShortestLine || std::count(line.begin(), line.end(), Char(',')) != kFields ||
        line.back() != Char(','))
        return false;
    // Exactly seven commas and the last one ends the line: cut once.
    size_t start = 0;
    for (auto& field : f) {
        const size_t end = line.find(Char(','), start);
        field = line.substr(start, end - start);
        start = end + 1;
    }
    auto number = [](std::basic_string_view<Char> text) -> std::optional<int32_t> {
        if constexpr (std::is_same_v<Char, wchar_t>) {
            return ParseInt32(text);
        } else {
            // A few plain digits, the kind and the source as written: read in place.
            if (!text.empty() && text.size() <= 9 &&
                std::all_of(text.begin(), text.end(), [](Char c) { return c >= '0' && c <= '9'; })) {
                int32_t value = 0;
                for (Char c : text) value = value * 10 + (c - '0');
                return value;
            }
            // Any other numbers of an ASCII line, read as the wide ones are.
            wchar_t wide[32];
            if (text.size() > std::size(wide)) return ParseInt32(std::wstring(text.begin(), text.end()));
            std::copy(text.begin(), text.end(), wide);
            return ParseInt32(std::wstring_view(wide, text.size()));
        }
    };
    const auto k = number(f[5]), s = number(f[6]);
    if (!k || !s) return false;
    kind = *k;
    source = *s;
    return true;
}

// The kinds of a point's three numbers, as the add dialog takes them: an X, Y, Z
// point's third number is a coordinate, not a height.
std::array<Quantity, 3> CoordinateKinds(int32_t kind) {
    if (kind == kCorLibGeodetic) return {Quantity::kLatitude, Quantity::kLongitude, Quantity::kHeight};
    if (kind == kCorLibXYZ) return {Quantity::kGridCoordinate, Quantity::kGridCoordinate, Quantity::kGridCoordinate};
    return {Quantity::kGridCoordinate, Quantity::kGridCoordinate, Quantity::kHeight};
}

// Whether a coordinate text's number is one a point can have: a text that begins
// with no number (a blank height) passes, as the dialog lets it; NaN, an infinity,
// 1e308 for a northing do not.
// A coordinate as the program writes it, a sign, digits and a point and nothing
// else, read straight from the file's bytes. Its value is the one the reading of
// typed text gives (the same digits to the same conversion); any other text is
// left to that reading.
std::optional<double> PlainDecimal(std::string_view text) {
    constexpr size_t kLongest = 64;
    if (text.empty() || text.size() > kLongest) return std::nullopt;
    const bool negative = text[0] == '-';
    const size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    size_t digits = 0, points = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && points++ == 0) {
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    double magnitude = 0;
    const auto read = std::from_chars(text.data() + start, text.data() + text.size(), magnitude, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr == text.data() + start) return std::nullopt;
    return negative ? -magnitude : magnitude;
}

template <class Char>
bool CoordinateInRange(Quantity q, std::basic_string_view<Char> text) {
    TypedNumber n;
    if constexpr (!std::is_same_v<Char, wchar_t>) {
        if (const std::optional<double> value = PlainDecimal(text)) return InRange(q, *value);
    }
    if constexpr (std::is_same_v<Char, wchar_t>) {
        n = ReadTypedNumber(text);
    } else {
        wchar_t wide[64];
        if (text.size() > std::size(wide)) {
            n = ReadTypedNumber(std::wstring(text.begin(), text.end()));
        } else {
            std::copy(text.begin(), text.end(), wide);
            n = ReadTypedNumber(std::wstring_view(wide, text.size()));
        }
    }
    return n.kind == TypedNumber::kNone || (n.kind == TypedNumber::kNumber && InRange(q, n.value));
}

template <class Char>
bool CoordinatesInRange(int32_t kind, std::basic_string_view<Char> north, std::basic_string_view<Char> east,
                        std::basic_string_view<Char> height) {
    const std::array<Quantity, 3> q = CoordinateKinds(kind);
    return CoordinateInRange(q[0], north) && CoordinateInRange(q[1], east) && CoordinateInRange(q[2], height);
}

bool ParseLibraryLine(std::wstring_view line, CorLibPoint& p) {
    std::wstring_view f[7];
    if (!CutLibraryLine(line, f, p.nCoordKind, p.nSource)) return false;
    p.strName.assign(f[0]);
    p.strNorthOrLat.assign(f[1]);
    p.strEastOrLon.assign(f[2]);
    p.strHeight.assign(f[3]);
    p.strCode.assign(f[4]);
    return true;
}

// What the reader must know of a line's bytes before cutting it, in one pass.
struct LineBytes {
    size_t commas = 0;
    bool damaged = false;  // a CR or a NUL inside
    bool ascii = true;
};

LineBytes LookAt(std::string_view bytes) {
    LineBytes seen;
    unsigned high = 0;
    for (char c : bytes) {
        seen.commas += c == ',';
        seen.damaged |= c == '\r' || c == '\0';
        high |= static_cast<unsigned char>(c);
    }
    seen.ascii = high < 0x80;
    return seen;
}

// A leading minus sign negates the whole angle, not just its first part.
bool TakeSign(std::wstring& text) {
    TrimLeft(text);
    if (!text.empty() && text[0] == L'-') {
        text.erase(0, 1);
        return true;
    }
    return false;
}

enum class RowVerdict { kPoint, kNoPoint, kOutOfRange };

// How the library's reader takes the row TextFileLines gave last (`bytes`, without
// a CR before its LF): a whole line of the writer's layout whose numbers a point
// can have is a point, handed to `ascii` (its fields as bytes) or `wide`.
template <class Ascii, class Wide>
RowVerdict ReadLibraryRow(const TextFileLines& lines, std::string_view bytes, Ascii&& ascii, Wide&& wide) {
    if (lines.TooLong()) return RowVerdict::kNoPoint;
    const LineBytes seen = LookAt(bytes);
    // No point, and never made wide text (a damaged file may be one line of
    // hundreds of megabytes). A CR or a NUL inside is damage, no text a person
    // typed, and would not be written back as it stands.
    if (seen.commas != 7 || seen.damaged) return RowVerdict::kNoPoint;
    if (seen.ascii) {
        // ASCII is its own code in the pool: the fields go in as they are.
        std::string_view f[7];
        int32_t kind = 0, source = 0;
        if (!CutLibraryLine(bytes, f, kind, source)) return RowVerdict::kNoPoint;
        if (!CoordinatesInRange(kind, f[1], f[2], f[3])) return RowVerdict::kOutOfRange;
        ascii(f, kind, source);
        return RowVerdict::kPoint;
    }
    std::wstring_view line = lines.Text();
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    CorLibPoint p;
    if (!ParseLibraryLine(line, p)) return RowVerdict::kNoPoint;
    if (!CoordinatesInRange<wchar_t>(p.nCoordKind, p.strNorthOrLat, p.strEastOrLon, p.strHeight))
        return RowVerdict::kOutOfRange;
    wide(p);
    return RowVerdict::kPoint;
}

// The row's bytes as the reader takes them: a CR before its LF is not the row's.
std::string_view RowOf(const TextFileLines& lines) {
    std::string_view raw = lines.Bytes();
    if (!raw.empty() && raw.back() == '\r' && lines.Terminator() == "\n") raw.remove_suffix(1);
    return raw;
}

}  // namespace

CCorLib::CCorLib(std::wstring dataFolder, std::wstring configFolder)
    : dataFolder_(std::move(dataFolder)), configFolder_(std::move(configFolder)) {
    UseNewPool();
    LoadDisplayFilter();
}

void CCorLib::UseNewPool() {
    auto pool = std::make_shared<CorLibTextPool>();
    m_AllPoints = CorLibPointList(pool);
    m_ShownPoints = CorLibPointList(pool);
    m_LoadedShownPoints = CorLibPointList(pool);
}

std::wstring CCorLib::LibraryPath() const { return dataFolder_ + L"\\CorLib.dat"; }
std::wstring CCorLib::FilterPath() const { return configFolder_ + L"CorLibFilter"; }

std::wstring FormatCorLibLine(const CorLibPoint& p) {
    return FormatW(L"%s,%s,%s,%s,%s,%d,%d,\r\n", CleanFieldText(p.strName).c_str(), CleanFieldText(p.strNorthOrLat).c_str(),
                   CleanFieldText(p.strEastOrLon).c_str(), CleanFieldText(p.strHeight).c_str(),
                   CleanFieldText(p.strCode).c_str(), p.nCoordKind, p.nSource);
}

bool CCorLib::Load() {
    if (dataFolder_.empty()) return false;
    // Line by line, each point's texts straight into the pool: a library of a
    // million points is never held as one text nor as a million strings.
    // Read in blocks of 64 kB: one small buffer refilled stays in the cache, where
    // a block the size of the file would be fresh memory, zeroed and faulted in.
    TextFileLines lines(kReadBlock);
    if (!lines.Open(LibraryPath())) {
        // No library yet: one may be made, but never over a file that came meanwhile.
        if (GetFileAttributesW(LibraryPath()) == INVALID_FILE_ATTRIBUTES) {
            stamp_ = FileStamp{};
            stamp_.known = true;
            loadedFrom_ = m_AllPoints.size();
            loadedCount_ = 0;
            filePoints_.clear();
        }
        return false;
    }
    // A line too long for any point is kept by its place, never held.
    lines.KeepLongLinesInPlace();
    const size_t allBefore = m_AllPoints.size(), shownBefore = m_ShownPoints.size();
    const size_t unparsedBefore = unparsed_.Count();
    const size_t outOfRangeBefore = outOfRangeLines_, firstOutOfRangeBefore = firstOutOfRangeLine_;
    outOfRangeLines_ = 0;
    firstOutOfRangeLine_ = 0;
    CorLibTextPool& pool = *m_AllPoints.Pool();
    // Room for the points the file's size promises, so that the lists and the
    // pool are filled in place rather than grown by copying.
    const size_t expected = static_cast<size_t>(std::min<uint64_t>(lines.FileSize() / kTypicalLine + 1, kMaxReserve));
    m_AllPoints.Reserve(expected);
    m_ShownPoints.Reserve(expected);
    pool.Reserve(static_cast<size_t>(std::min<uint64_t>(lines.FileSize() + lines.FileSize() / 4, kMaxReserve)));

    size_t lineNumber = 0;
    auto outOfRange = [&] {
        if (outOfRangeLines_++ == 0) firstOutOfRangeLine_ = lineNumber;
    };
    auto take = [&](std::string_view bytes) {
        ++lineNumber;
        if (lines.TooLong()) {
            if (!lines.Blank()) unparsed_.KeepPlace(LibraryPath(), lines.Place());
            return;
        }
        const RowVerdict verdict = ReadLibraryRow(
            lines, bytes,
            [&](std::string_view(&f)[7], int32_t kind, int32_t source) {
                KeepRecord(pool.AddCoded(kind, source, f), source);
            },
            [&](const CorLibPoint& p) { KeepPoint(p); });
        if (verdict == RowVerdict::kPoint) return;
        if (verdict == RowVerdict::kOutOfRange) outOfRange();
        if (!IsBlankLine(bytes)) unparsed_.Keep(bytes);
    };
    while (lines.Next()) take(RowOf(lines));
    // A last line without a line end is read by the same rule.
    if (lines.TakeRest() && !lines.Blank()) take(lines.Bytes());
    if (lines.Failed()) {
        // A file that could not be read whole changes nothing.
        m_AllPoints.Truncate(allBefore);
        m_ShownPoints.Truncate(shownBefore);
        unparsed_.Truncate(unparsedBefore);
        outOfRangeLines_ = outOfRangeBefore;
        firstOutOfRangeLine_ = firstOutOfRangeBefore;
        return false;
    }
    m_LoadedShownPoints.clear();
    m_LoadedShownPoints.Reserve(m_ShownPoints.size() - shownBefore);
    for (size_t i = shownBefore; i < m_ShownPoints.size(); ++i) m_LoadedShownPoints.PushCopyOf(m_ShownPoints, i);
    stamp_ = StampOf(lines.Content());
    form_.utf8 = lines.Utf8();
    form_.lineEnd = lines.FirstLineEnd().empty() ? "\r\n" : std::string(lines.FirstLineEnd());
    loadedFrom_ = allBefore;
    loadedCount_ = m_AllPoints.size() - allBefore;
    filePoints_.clear();
    changed_.clear();
    return true;
}

std::vector<std::wstring> CCorLib::UnparsedLines() const {
    return unparsed_.AsText();
}

std::vector<std::string> CCorLib::UnparsedLineBytes() const { return unparsed_.AsBytes(); }

bool CCorLib::ParseImportLine(const std::wstring& line, int32_t source, CorLibPoint& p) const {
    const wchar_t sep = nImportSeparator == 1 ? L' ' : L',';
    std::wstring f[7];
    bool has[7];
    for (int i = 0; i < 7; ++i) has[i] = Field(line, i, sep, f[i]);
    if (!has[0]) return false;
    p.strName = f[0];
    p.nSource = source;

    if (nImportFormat == 0) {
        if (!has[1] || !has[2] || !has[3]) return false;
        p.strNorthOrLat = f[1];
        p.strEastOrLon = f[2];
        p.strHeight = f[3];
        if (has[4]) p.strCode = f[4];
        p.nCoordKind = has[5] ? _wtoi(f[5].c_str()) : 0;
        p.nSource = has[6] ? _wtoi(f[6].c_str()) : 0;
        return CoordinatesInRange<wchar_t>(p.nCoordKind, p.strNorthOrLat, p.strEastOrLon, p.strHeight);
    }

    // Column positions of code, first and second horizontal value and height.
    struct Layout {
        int kind, a, b, h, code;
    };
    static const Layout layouts[] = {
        {0, 1, 2, 3, 4},  // 1 Name,N,E,H,Code
        {0, 2, 1, 3, 4},  // 2 Name,E,N,H,Code
        {0, 2, 3, 4, 1},  // 3 Name,Code,N,E,H
        {0, 3, 2, 4, 1},  // 4 Name,Code,E,N,H
        {1, 1, 2, 3, 4},  // 5 Name,Lat,Lon,H,Code
        {1, 2, 1, 3, 4},  // 6 Name,Lon,Lat,H,Code
        {1, 2, 3, 4, 1},  // 7 Name,Code,Lat,Lon,H
        {1, 3, 2, 4, 1},  // 8 Name,Code,Lon,Lat,H
        {2, 1, 2, 3, 4},  // 9 Name,X,Y,Z,Code
        {2, 2, 1, 3, 4},  // 10 Name,Y,X,Z,Code
    };
    const int format = nImportFormat >= 1 && nImportFormat <= 10 ? nImportFormat : 1;
    const Layout& l = layouts[format - 1];
    if (!has[l.a] || !has[l.b] || !has[l.h]) return false;
    p.nCoordKind = l.kind;
    if (has[l.code]) p.strCode = f[l.code];
    if (!IsNumber(f[l.h])) return false;
    p.strHeight = f[l.h];
    if (l.kind == kCorLibGeodetic) {
        // An angle text that gives no number at all is no coordinate.
        std::wstring a = f[l.a], b = f[l.b];
        TakeSign(a);
        TakeSign(b);
        if (!std::iswdigit(a.empty() ? L' ' : a[0]) || !std::iswdigit(b.empty() ? L' ' : b[0])) return false;
        // Nor is a latitude beyond a pole or a longitude beyond a full turn.
        const double lat = ParseImportAngle(f[l.a], nImportAngleFormat);
        const double lon = ParseImportAngle(f[l.b], nImportAngleFormat);
        if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 360)) return false;
        p.strNorthOrLat = FormatDms(lat, 0, 8);
        p.strEastOrLon = FormatDms(lon, 0, 8);
    } else {
        if (!IsNumber(f[l.a]) || !IsNumber(f[l.b])) return false;
        p.strNorthOrLat = f[l.a];
        p.strEastOrLon = f[l.b];
    }
    // Numbers no point can have (1e308 for a northing) are skipped as well.
    return CoordinatesInRange<wchar_t>(p.nCoordKind, p.strNorthOrLat, p.strEastOrLon, p.strHeight);
}

bool CCorLib::ImportTextFile(const std::wstring& path, int32_t source) {
    if (Trimmed(path).empty()) return false;
    TextFileLines lines;
    if (!lines.Open(path)) return false;
    // A line too long for any point is skipped unread, never held.
    lines.KeepLongLinesInPlace();
    const size_t allBefore = m_AllPoints.size(), shownBefore = m_ShownPoints.size();
    const CorLibPointList loadedBefore = m_LoadedShownPoints;
    const int skippedBefore = skippedImportLines_;
    m_LoadedShownPoints.clear();
    skippedImportLines_ = 0;

    auto take = [&](const std::wstring& line) {
        if (line.size() < kShortestLine) return;
        CorLibPoint p;
        if (ParseImportLine(line, source, p))
            AddPoint(p);
        else
            ++skippedImportLines_;
    };
    // A line too long for any point is skipped like any other that is no point.
    auto next = [&] {
        if (lines.TooLong())
            ++skippedImportLines_;
        else
            take(std::wstring(CutAtLineEnd(lines.Text())));
    };
    while (lines.Next()) next();
    // Files from other software often end without a line end.
    if (lines.TakeRest() && (lines.TooLong() || !Trimmed(lines.Text()).empty())) next();
    if (lines.Failed()) {
        // A file that could not be read whole changes nothing.
        m_AllPoints.Truncate(allBefore);
        m_ShownPoints.Truncate(shownBefore);
        m_LoadedShownPoints = loadedBefore;
        skippedImportLines_ = skippedBefore;
        return false;
    }
    return true;
}

bool CCorLib::AppendPoint(const CorLibPoint& point) {
    if (point.bDeleted || dataFolder_.empty()) return false;
    if (!stamp_.known) form_ = TextFormOf(LibraryPath());
    const FileResult result =
        AppendRecord(LibraryPath(), Encoded(FormatCorLibLine(point)), stamp_.known ? &stamp_ : nullptr, form_.lineEnd);
    lastError_ = result ? std::wstring() : result.message;
    return result.ok;
}

std::string CCorLib::Encoded(const std::wstring& text) const { return form_.Encode(text); }

bool CCorLib::OnlyAdded() const {
    for (size_t k = 0; k < FilePointCount(); ++k) {
        const uint32_t at = FilePoint(k);
        if (at == kGone || (at < m_AllPoints.size() && m_AllPoints.DeletedAt(at))) return false;
    }
    return std::find(changed_.begin(), changed_.end(), true) == changed_.end();
}

bool CCorLib::AppendAdded() {
    std::vector<char> inFile(m_AllPoints.size(), 0);
    for (size_t k = 0; k < FilePointCount(); ++k)
        if (const uint32_t at = FilePoint(k); at < inFile.size()) inFile[at] = 1;
    std::string lines;
    for (size_t i = 0; i < m_AllPoints.size(); ++i)
        if (!inFile[i] && !m_AllPoints.DeletedAt(i)) lines += Encoded(FormatCorLibLine(m_AllPoints[i]));
    // One append: the file gains all of them or none.
    const FileResult result = AppendRecord(LibraryPath(), lines, nullptr, form_.lineEnd);
    lastError_ = result ? std::wstring() : result.message;
    if (result) modified_ = false;
    return result.ok;
}

bool CCorLib::SaveAll() {
    if (!modified_) return true;
    lastSaveChanged_ = false;
    const std::wstring path = LibraryPath();
    FileResult result = Rewrite(path);
    if (!result) {
        lastError_ = result.message;
        lastSaveChanged_ = result.error == ERROR_FILE_INVALID;
        return false;
    }
    lastError_.clear();
    modified_ = false;
    return true;
}

FileResult CCorLib::Rewrite(const std::wstring& path) {
    // Never over a file this library did not read: one made meanwhile is another's.
    FileStamp stamp = stamp_;
    if (!stamp.known) {
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return ChangedSinceRead(path);
        stamp.known = true;
    }
    if (!FileSizeAsStamped(path, stamp)) return ChangedSinceRead(path);
    SafeFileWriter writer;
    FileResult result = writer.Begin(path);
    if (!result) return result;
    LineRewrite out(writer, path);
    std::vector<uint32_t> order;  // the points in the new file's order
    std::vector<char> inFile(m_AllPoints.size(), 0);
    if (stamp.exists) {
        TextFileLines lines(kReadBlock);
        if (!lines.Open(path)) {
            result.ok = false;
            result.error = ERROR_READ_FAULT;
            result.message = path + L": " + lines.Error();
            return result;
        }
        lines.KeepLongLinesInPlace();
        size_t k = 0;
        auto ignore = [](auto&&...) {};
        // A row of other than ASCII as the reader took it: its fields left as they
        // were keep their bytes when the point is written anew (ASCII ones are theirs anyway).
        std::optional<CorLibPoint> readAs;
        auto wide = [&](const CorLibPoint& p) { readAs = p; };
        auto copy = [&](std::string_view bytes) {
            readAs.reset();
            if (!lines.TooLong() && ReadLibraryRow(lines, bytes, ignore, wide) == RowVerdict::kPoint) {
                // The k-th point of the file: left out when deleted, written anew
                // when changed; one this library does not know stays as it is.
                const uint32_t at = k < FilePointCount() ? FilePoint(k) : kGone - 1;
                ++k;
                const bool known = at == kGone || (at < m_AllPoints.size() &&
                                                   (m_AllPoints.DeletedAt(at) || (at < changed_.size() && changed_[at])));
                if (known) out.Put(lines.Mark());  // the file's mark stays when its first row goes or changes
                if (at == kGone) return;
                if (at < m_AllPoints.size()) {
                    inFile[at] = 1;
                    if (m_AllPoints.DeletedAt(at)) return;
                    order.push_back(at);
                    if (at < changed_.size() && changed_[at]) {
                        const std::wstring line = FormatCorLibLine(m_AllPoints[at]);
                        out.Put(readAs ? form_.EncodeOver(line, FormatCorLibLine(*readAs), bytes.substr(lines.Mark().size()))
                                       : Encoded(line));
                        return;
                    }
                }
            }
            result = out.Copy(lines);
        };
        while (result && lines.Next()) copy(RowOf(lines));
        if (result && lines.TakeRest()) copy(lines.Bytes());
        if (result && lines.Failed()) {
            result.ok = false;
            result.error = ERROR_READ_FAULT;
            result.message = path + L": " + lines.Error();
        }
        if (result && !(lines.Content() == stamp.content)) result = ChangedSinceRead(path);
        if (!result) return result;
    }
    // Points added here go at the end.
    for (size_t i = 0; i < m_AllPoints.size(); ++i) {
        if (inFile[i] || m_AllPoints.DeletedAt(i)) continue;
        if (out.EndsInsideALine()) out.Put(form_.lineEnd);
        out.Put(Encoded(FormatCorLibLine(m_AllPoints[i])));
        order.push_back(static_cast<uint32_t>(i));
    }
    out.Flush();
    writer.ReplaceOnlyIfSize(stamp.exists, stamp.content.Length());
    result = writer.Commit();
    if (!result) return result;
    stamp_ = StampOf(writer.Written());
    filePoints_ = std::move(order);
    changed_.clear();
    unparsed_.Moved(path, out.PlacedAt());
    return result;
}

std::wstring CCorLib::SaveCopyBeside() {
    std::wstring copy = dataFolder_ + L"\\CorLib-edited.dat";
    for (int n = 2; GetFileAttributesW(copy) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        copy = dataFolder_ + L"\\CorLib-edited" + std::to_wstring(n) + L".dat";
    SafeFileWriter writer;
    FileResult result = writer.Begin(copy);
    if (result) {
        std::string out;
        for (size_t i = 0; i < m_AllPoints.size(); ++i)
            if (!m_AllPoints.DeletedAt(i)) out += Encoded(FormatCorLibLine(m_AllPoints[i]));
        writer.Write(out);
        unparsed_.WriteHeldTo(writer);
        writer.ReplaceOnlyIfSize(false, 0);
        result = writer.Commit();
    }
    if (!result) return {};
    return copy;
}

void CCorLib::AddPoint(CorLibPoint point) {
    if (KeepPoint(point)) m_LoadedShownPoints.PushCopyOf(m_ShownPoints, m_ShownPoints.size() - 1);
}

bool CCorLib::KeepPoint(const CorLibPoint& point) {
    return KeepRecord(m_AllPoints.Pool()->Add(point), point.nSource);
}

// A new point is never deleted; its copy in the whole list keeps -1 as its
// shown index, its copy in the shown list its place there.
bool CCorLib::KeepRecord(uint32_t record, int32_t source) {
    const auto index = static_cast<int32_t>(m_AllPoints.size());
    m_AllPoints.PushCoded(record, index, -1);
    if (!ShowsSource(source)) return false;
    m_ShownPoints.PushCopyOf(m_AllPoints, m_AllPoints.size() - 1, static_cast<int32_t>(m_ShownPoints.size()));
    return true;
}

void CCorLib::ModifyPoint(const CorLibPoint& point) {
    if (point.nIndex >= 0 && static_cast<size_t>(point.nIndex) < m_AllPoints.size()) {
        m_AllPoints.Set(static_cast<size_t>(point.nIndex), point);
        if (changed_.size() < m_AllPoints.size()) changed_.resize(m_AllPoints.size());
        changed_[static_cast<size_t>(point.nIndex)] = true;
        modified_ = true;
    }
    for (size_t i = 0; i < m_ShownPoints.size(); ++i) {
        if (m_ShownPoints.IndexAt(i) == point.nIndex) {
            m_ShownPoints.Set(i, point);
            break;
        }
    }
}

bool CCorLib::PassesDisplayFilter(const CorLibPoint& p) const { return !p.bDeleted && ShowsSource(p.nSource); }

bool CCorLib::ShowsSource(int32_t source) const {
    switch (source) {
        case kSourceSurvey: return bSurvey != 0;
        case kSourceControl: return bControl != 0;
        case kSourceInput: return bInput != 0;
        case kSourceCalculate: return bCalculate != 0;
        case kSourceStakeout: return bStakeout != 0;
        default: return false;
    }
}

void CCorLib::ApplyDisplayFilter() {
    m_ShownPoints.clear();
    for (size_t i = 0; i < m_AllPoints.size(); ++i) {
        if (!m_AllPoints.DeletedAt(i) && ShowsSource(m_AllPoints.SourceAt(i)))
            m_ShownPoints.PushCopyOf(m_AllPoints, i, static_cast<int32_t>(m_ShownPoints.size()));
    }
}

bool CCorLib::SaveDisplayFilter(std::wstring* reason, std::wstring* copy) const {
    const SettingsSave saved = SaveSettingsFile(FilterPath(), [this](CParamFile& file) {
        const int32_t values[] = {bSurvey, bControl, bInput, bCalculate, bStakeout};
        for (int i = 0; i < 5; ++i) file.WriteInt(kFilterKeys[i], values[i]);
    });
    if (reason) *reason = saved.reason;
    if (copy) *copy = saved.copy;
    return saved.ok;
}

bool CCorLib::LoadDisplayFilter() {
    CParamFile file;
    if (configFolder_.empty() || !file.Load(FilterPath())) return false;
    int32_t* values[] = {&bSurvey, &bControl, &bInput, &bCalculate, &bStakeout};
    for (int i = 0; i < 5; ++i) file.ReadInt(kFilterKeys[i], *values[i]);
    return true;
}

bool CCorLib::GetPoint(int index, CorLibPoint& out) const {
    if (index < 0 || static_cast<size_t>(index) >= m_AllPoints.size()) return false;
    out = m_AllPoints[static_cast<size_t>(index)];
    return true;
}

bool CCorLib::GetShownPoint(int index, CorLibPoint& out) const {
    if (index < 0 || static_cast<size_t>(index) >= m_ShownPoints.size()) return false;
    out = m_ShownPoints[static_cast<size_t>(index)];
    return true;
}

void CCorLib::RemoveAll() {
    UseNewPool();
    // Every point of the file goes at the next rewrite; its lines that are no
    // point are not points, and stay.
    filePoints_.assign(FilePointCount(), kGone);
    changed_.clear();
    outOfRangeLines_ = 0;
    firstOutOfRangeLine_ = 0;
}

double CCorLib::ParseImportAngle(const std::wstring& input, int notation) {
    std::wstring text = input;
    switch (notation) {
        case 0: {
            double v = _wtof(text.c_str());
            const bool negative = v < 1e-10;
            v = std::fabs(v);
            if (v <= 1e-9) return 0.0;
            double degrees = std::floor(v + 1e-12);
            double rest = (v - degrees) * 100.0;
            double minutes = std::floor(rest + 1e-12);
            rest = (rest - minutes) * 100.0;
            double seconds = std::floor(rest + 1e-12);
            double hundredths = (rest - seconds) * 100.0;
            double value = degrees + minutes / 60.0 + seconds / 3600.0 + (hundredths / 100.0) / 3600.0;
            return negative ? -value : value;
        }
        case 1: {
            const bool negative = TakeSign(text);
            std::wstring part;
            double d = ExtractSubString(part, text, 0, L':') ? _wtof(part.c_str()) : 0.0;
            double m = ExtractSubString(part, text, 1, L':') ? _wtof(part.c_str()) : 0.0;
            double s = ExtractSubString(part, text, 2, L':') ? _wtof(part.c_str()) : 0.0;
            double value = std::fabs(d) + m / 60.0 + s / 3600.0;
            return negative ? -value : value;
        }
        case 2:
            return _wtof(text.c_str());
        case 3:
            return _wtof(text.c_str()) / 3600.0;
        case 4: {
            const bool negative = TakeSign(text);
            const std::wstring degreeSign = LoadStringOr(kStrDegreeSymbol, L"d");
            const std::wstring minuteSign = LoadStringOr(kStrMinuteSymbol, L"m");
            double value = 0.0;
            size_t dpos = text.find(degreeSign);
            if (dpos == std::wstring::npos) {
                value = _wtof(text.c_str());
            } else {
                value = _wtof(text.substr(0, dpos).c_str());
                std::wstring rest = text.substr(dpos + degreeSign.size());
                size_t mpos = rest.find(minuteSign);
                if (mpos == std::wstring::npos) {
                    value += _wtof(rest.c_str()) / 60.0;
                } else {
                    value += _wtof(rest.substr(0, mpos).c_str()) / 60.0;
                    value += _wtof(rest.substr(mpos + minuteSign.size()).c_str()) / 3600.0;
                }
            }
            return negative ? -value : value;
        }
        default:
            return _wtof(text.c_str());
    }
}

StakeTarget CorLibPointToTarget(const CorLibPoint& p) {
    StakeTarget t;
    t.name = p.strName;
    t.code = p.strCode;
    t.nCoordKind = p.nCoordKind;
    t.nShownIndex = p.nShownIndex;
    if (p.nCoordKind == kCorLibGeodetic) {
        t.latitude = ConvertDmsAngle(_wtof(p.strNorthOrLat.c_str()), 1) * kRadToDeg;
        t.longitude = ConvertDmsAngle(_wtof(p.strEastOrLon.c_str()), 1) * kRadToDeg;
        t.ellHeight = _wtof(p.strHeight.c_str());
    } else if (p.nCoordKind == kCorLibXYZ) {
        // Cartesian points become geodetic targets on WGS-84; read as plane
        // coordinates they would lie thousands of kilometres away.
        CGeodesy wgs84;
        double b = 0, l = 0, h = 0;
        wgs84.XyzToBlh(_wtof(p.strNorthOrLat.c_str()), _wtof(p.strEastOrLon.c_str()), _wtof(p.strHeight.c_str()), b, l, h);
        t.nCoordKind = kCorLibGeodetic;
        t.latitude = b * kRadToDeg;
        t.longitude = l * kRadToDeg;
        t.ellHeight = h;
    } else {
        t.north = _wtof(p.strNorthOrLat.c_str());
        t.east = _wtof(p.strEastOrLon.c_str());
        t.height = _wtof(p.strHeight.c_str());
    }
    return t;
}
