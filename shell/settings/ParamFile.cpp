#include "shell/settings/ParamFile.h"

#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

namespace {

bool IsLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A CR or LF inside a stored text would start a line of its own.
std::wstring OneLine(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out)
        if (IsLineEnd(c)) c = L' ';
    return out;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsWritableFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

}  // namespace

std::optional<int32_t> ParseSettingInt(std::wstring_view value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == L' ' || value[i] == L'\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'+' || value[i] == L'-')) negative = value[i++] == L'-';
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - L'0');
        if (magnitude > int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (i == firstDigit) return std::nullopt;
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(result);
}

std::optional<double> ParseSettingDouble(std::wstring_view value) {
    const std::wstring text(value);
    const wchar_t* end = nullptr;
    const double result = WcsToD(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(result)) return std::nullopt;
    return result;
}

namespace {

// A number the ranged readers take: the settings reading of the value, when the
// number its text spells as an entry reads it (1e308, not the 1 before the "e")
// lies within `range`.
std::optional<int32_t> RangedInt(std::wstring_view value, const ValueRange& range) {
    const std::optional<int32_t> number = ParseSettingInt(value);
    if (!number) return std::nullopt;
    const TypedNumber typed = ReadTypedNumber(value);
    if (typed.kind == TypedNumber::kNotFinite || !range.Holds(typed.kind == TypedNumber::kNumber ? typed.value : *number))
        return std::nullopt;
    return number;
}

std::optional<double> RangedDouble(std::wstring_view value, const ValueRange& range) {
    const std::optional<double> number = ParseSettingDouble(value);
    if (!number || !range.Holds(*number)) return std::nullopt;
    return number;
}

}  // namespace

CParamFile::~CParamFile() {
    if (mode_ != Mode::Closed) Close();
}

bool CParamFile::Open(const std::wstring& path, UINT flags) {
    if (mode_ != Mode::Closed) Close();
    failed_ = false;
    lastError_.clear();
    written_.clear();
    writtenKeys_.clear();
    const bool writes = (flags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
    const bool creates = (flags & CFile::modeCreate) != 0;
    const bool truncates = creates && !(flags & CFile::modeNoTruncate);
    const bool exists = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    bool usable = false;
    if (!writes) {
        lastError_ = path + L": " + LoadStringOr(8631, L"not opened for writing");
    } else if (exists) {
        usable = IsWritableFile(path);
        if (!usable) lastError_ = path + L": " + LoadStringOr(8632, L"not a writable file");
    } else {
        usable = creates && IsFolder(DeviceParent(NormalizeDevicePath(path)));
        if (!usable)
            lastError_ = path + L": " +
                         (creates ? LoadStringOr(8633, L"folder not found") : LoadStringOr(8634, L"file not found"));
    }
    if (!usable) return false;
    path_ = path;
    mode_ = truncates ? Mode::Replace : Mode::Append;
    return true;
}

bool CParamFile::WriteLine(const std::wstring& key, const std::wstring& value, Kind kind,
                           std::optional<ValueRange> range, double number) {
    if (mode_ == Mode::Closed) return false;
    if (mode_ == Mode::Replace) {
        // A key is written once: its first row is the one the reader takes.
        if (writtenKeys_.emplace(OneLine(key), written_.size()).second)
            written_.push_back(Written{OneLine(key), OneLine(value), kind, range, number});
        return true;
    }
    const std::string bytes = WideToMb(L"[" + OneLine(key) + L"]" + OneLine(value) + L"\r\n");
    const FileResult result = AppendRecord(path_, bytes);
    if (!result) {
        failed_ = true;
        lastError_ = result.message;
    }
    return result.ok;
}

bool CParamFile::WriteString(const std::wstring& key, const std::wstring& value) {
    return WriteLine(key, value, Kind::Text);
}

bool CParamFile::WriteInt(const std::wstring& key, int32_t value) {
    return WriteLine(key, FormatW(L"%d", value), Kind::Int);
}

bool CParamFile::WriteDouble(const std::wstring& key, double value) {
    return WriteLine(key, FormatW(L"%.10f", value), Kind::Double, std::nullopt, value);
}

bool CParamFile::WriteInt(const std::wstring& key, int32_t value, const ValueRange& range) {
    return WriteLine(key, FormatW(L"%d", value), Kind::Int, range);
}

bool CParamFile::WriteDouble(const std::wstring& key, double value, const ValueRange& range) {
    return WriteLine(key, FormatW(L"%.10f", value), Kind::Double, range, value);
}

bool CParamFile::WriteHeader(const std::wstring& key) { return WriteLine(key, L"", Kind::Header); }

namespace {

// A row of a settings file and what ends it ("\r\n", "\n", "\r", or nothing
// for a last row without a line end).
struct FileRow {
    std::string_view content;
    std::string_view end;
};

std::vector<FileRow> CutFileRows(std::string_view text) {
    std::vector<FileRow> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find_first_of("\r\n", start);
        if (at == std::string_view::npos) {
            rows.push_back({text.substr(start), {}});
            break;
        }
        const size_t length = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        rows.push_back({text.substr(start, at - start), text.substr(at, length)});
        start = at + length;
    }
    return rows;
}

}  // namespace

bool CParamFile::Takes(const Written& w, std::wstring_view oldValue, bool& same) {
    same = false;
    switch (w.kind) {
        case Kind::Text:
            same = oldValue == w.value;
            return true;
        case Kind::Header:
            same = oldValue.empty();
            return same;
        // A row the reader could not take that holds the very number written
        // stays as it is: writing it again before it would change nothing.
        case Kind::Int: {
            const auto any = ParseSettingInt(oldValue);
            const auto old = w.range ? RangedInt(oldValue, *w.range) : any;
            // "1e308" is no 1, however the setting's reader spells it.
            const TypedNumber typed = ReadTypedNumber(oldValue);
            same = any.has_value() && *any == ParseSettingInt(w.value) &&
                   (typed.kind != TypedNumber::kNumber || typed.value == *any);
            return old.has_value() || same;
        }
        case Kind::Double: {
            const auto any = ParseSettingDouble(oldValue);
            const auto old = w.range ? RangedDouble(oldValue, *w.range) : any;
            same = any.has_value() && *any == w.number;
            return old.has_value() || same;
        }
    }
    return false;
}

std::string CParamFile::MergedInto(std::string_view old) const {
    const bool utf8 = old.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    const std::string_view body = utf8 ? old.substr(kUtf8Mark.size()) : old;
    auto encode = [utf8](const std::wstring& text) { return utf8 ? WideToUtf8(text) : WideToMb(text); };
    const std::vector<FileRow> rows = CutFileRows(body);
    std::string_view eol = "\r\n";  // the file's own line end, for the rows it gains
    for (const FileRow& r : rows)
        if (!r.end.empty()) {
            eol = r.end;
            break;
        }
    // The row the reader takes for each key: the first that begins with it.
    std::unordered_map<std::wstring, size_t> firstRow;
    std::vector<std::wstring> values(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].content.empty() || rows[i].content.front() != '[') continue;
        const std::wstring text = utf8 ? Utf8ToWide(rows[i].content) : MbToWide(rows[i].content);
        const size_t close = text.find(L']');
        if (close == std::wstring::npos) continue;
        if (firstRow.emplace(text.substr(1, close - 1), i).second) values[i] = text.substr(close + 1);
    }
    std::vector<std::string> before(rows.size());
    std::vector<std::optional<std::string>> replaced(rows.size());
    std::string tail;  // keys the file lacks
    for (const Written& w : written_) {
        const std::string row = encode(L"[" + w.key + L"]" + w.value);
        const auto it = firstRow.find(w.key);
        if (it == firstRow.end()) {
            tail += row;
            tail += eol;
            continue;
        }
        const size_t i = it->second;
        bool same = false;
        if (rows[i].end.empty()) {
            // The reader never takes a last row without a line end: the written
            // row takes its place, ended.
            replaced[i] = row + std::string(eol);
        } else if (Takes(w, values[i], same)) {
            if (!same) replaced[i] = row + std::string(rows[i].end);
        } else {
            // A value the reader could not take stays as it was, after the written row.
            before[i] += row;
            before[i] += eol;
        }
    }
    std::string out;
    out.reserve(old.size() + tail.size() + 256);
    if (utf8) out += kUtf8Mark;
    bool tailOut = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A last row without a line end stays last, as it was.
        if (i + 1 == rows.size() && rows[i].end.empty() && !replaced[i]) {
            out += tail;
            tailOut = true;
        }
        out += before[i];
        if (replaced[i]) {
            out += *replaced[i];
        } else {
            out += rows[i].content;
            out += rows[i].end;
        }
    }
    if (!tailOut) out += tail;
    return out;
}

bool CParamFile::Close() {
    if (mode_ == Mode::Closed) return false;
    if (mode_ == Mode::Replace) {
        // The rows go into the file as it stands; a file that cannot be read
        // is not replaced, or what it holds would be lost. One beyond any
        // settings file's size is no settings file (its reader refused it too)
        // and is replaced whole.
        std::string old;
        const bool exists = GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES;
        FileResult result;
        const bool read = !exists || ReadWholeFile(path_, old, kMaxFileBytes);
        if (!read && GetLastError() != ERROR_NOT_ENOUGH_MEMORY) {
            result.ok = false;
            result.message =
                path_ + L": " + FormatW(LoadStringOr(8630, L"%s; it was not rewritten").c_str(), ErrorText(GetLastError()).c_str());
        } else {
            if (!read) {
                // Replaced whole, whatever this program last read or wrote there.
                old.clear();
                ForgetFileRead(path_);
            }
            const std::string merged = MergedInto(old);
            result = SafeWriteFile(path_, merged);
            // What this program wrote is what a later rewrite may go over, as if read.
            if (result) NoteFileRead(path_, merged);
        }
        if (!result) {
            failed_ = true;
            lastError_ = result.message;
        }
        written_.clear();
        writtenKeys_.clear();
    }
    mode_ = Mode::Closed;
    return !failed_;
}

bool CParamFile::Load(const std::wstring& path, UINT /*flags*/) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxFileBytes)) return false;
    LoadBytes(bytes);
    // What a rewrite of this file may go over.
    NoteFileRead(path, bytes);
    return true;
}

void CParamFile::LoadBytes(std::string_view bytes) {
    const bool utf8 = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    text_ = utf8 ? Utf8ToWide(bytes.substr(kUtf8Mark.size())) : MbToWide(bytes);
}

std::optional<std::wstring> CParamFile::Value(const std::wstring& key, bool ended) const {
    const std::wstring needle = L"[" + key + L"]";
    // Only a line's own key counts: "[key]" inside another line's value is text.
    for (size_t at = text_.find(needle); at != std::wstring::npos; at = text_.find(needle, at + 1)) {
        if (at != 0 && !IsLineEnd(text_[at - 1])) continue;
        const size_t start = at + needle.size();
        size_t end = start;
        while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
        if ((end < text_.size()) != ended) return std::nullopt;
        return text_.substr(start, end - start);
    }
    return std::nullopt;
}

std::optional<std::wstring> CParamFile::Lookup(const std::wstring& key) const { return Value(key, true); }

std::optional<std::wstring> CParamFile::LookupUnended(const std::wstring& key) const { return Value(key, false); }

std::wstring CParamFile::FindValue(const std::wstring& key) const { return Lookup(key).value_or(std::wstring()); }

bool CParamFile::ReadString(const std::wstring& key, std::wstring& out) const {
    auto value = Lookup(key);
    if (!value) return false;
    out = std::move(*value);
    return true;
}

bool CParamFile::ReadInt(const std::wstring& key, int32_t& out) const {
    auto value = Lookup(key);
    auto number = value ? ParseSettingInt(*value) : std::nullopt;
    if (!number) return false;
    out = *number;
    return true;
}

bool CParamFile::ReadDouble(const std::wstring& key, double& out) const {
    auto value = Lookup(key);
    auto number = value ? ParseSettingDouble(*value) : std::nullopt;
    if (!number) return false;
    out = *number;
    return true;
}

bool CParamFile::ReadInt(const std::wstring& key, int32_t& out, const ValueRange& range) const {
    auto value = Lookup(key);
    auto number = value ? RangedInt(*value, range) : std::nullopt;
    if (!number) return false;
    out = *number;
    return true;
}

bool CParamFile::ReadDouble(const std::wstring& key, double& out, const ValueRange& range) const {
    auto value = Lookup(key);
    auto number = value ? RangedDouble(*value, range) : std::nullopt;
    if (!number) return false;
    out = *number;
    return true;
}

std::wstring KeepSettingsBeside(const std::wstring& path, const std::function<void(CParamFile&)>& write) {
    // The copies made in this run, by the file they stand beside.
    static std::mutex mutex;
    static std::unordered_map<std::wstring, std::wstring> made;
    std::lock_guard lock(mutex);
    const std::wstring key = NormalizeDevicePath(path);
    const auto into = [&write](const std::wstring& copy) {
        CParamFile file;
        if (!file.Open(copy, CFile::modeCreate | CFile::modeWrite)) return false;
        write(file);
        return file.Close();
    };
    // The copy of the run again while it is there; one another program changed
    // since it was written refuses the rewrite and is left as it is.
    if (const auto it = made.find(key); it != made.end() && GetFileAttributesW(it->second) != INVALID_FILE_ATTRIBUTES &&
                                        into(it->second))
        return it->second;
    const std::wstring copy = FreeNameBeside(path, L"-edited", L"");
    if (!into(copy)) return {};
    made[key] = copy;
    return copy;
}

SettingsSave SaveSettingsFile(const std::wstring& path, const std::function<void(CParamFile&)>& write) {
    SettingsSave saved;
    CParamFile file;
    saved.ok = file.Open(path, CFile::modeCreate | CFile::modeWrite);
    if (saved.ok) {
        write(file);
        saved.ok = file.Close();
    }
    if (saved.ok) return saved;
    saved.reason = file.LastError().empty() ? path : file.LastError();
    saved.copy = KeepSettingsBeside(path, write);
    return saved;
}
