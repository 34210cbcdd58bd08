#include "shell/settings/ParamFile.h"

#include <cmath>
#include <unordered_set>

#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

namespace {

bool IsLineEnd(wchar_t c) { return c == L'\r' || c == L'\n'; }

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
    pending_.clear();
    written_.clear();
    const bool writes = (flags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
    const bool creates = (flags & CFile::modeCreate) != 0;
    const bool truncates = creates && !(flags & CFile::modeNoTruncate);
    const bool exists = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    bool usable = false;
    if (!writes) {
        lastError_ = path + L": not opened for writing";
    } else if (exists) {
        usable = IsWritableFile(path);
        if (!usable) lastError_ = path + L": not a writable file";
    } else {
        usable = creates && IsFolder(DeviceParent(NormalizeDevicePath(path)));
        if (!usable) lastError_ = path + (creates ? L": folder not found" : L": file not found");
    }
    if (!usable) return false;
    path_ = path;
    mode_ = truncates ? Mode::Replace : Mode::Append;
    return true;
}

bool CParamFile::WriteLine(const std::wstring& key, const std::wstring& value, Kind kind,
                           std::optional<ValueRange> range) {
    if (mode_ == Mode::Closed) return false;
    const std::string bytes = WideToMb(L"[" + OneLine(key) + L"]" + OneLine(value) + L"\r\n");
    if (mode_ == Mode::Replace) {
        pending_ += bytes;
        written_.emplace(OneLine(key), Written{kind, range});
        return true;
    }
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
    return WriteLine(key, FormatW(L"%.10f", value), Kind::Double);
}

bool CParamFile::WriteInt(const std::wstring& key, int32_t value, const ValueRange& range) {
    return WriteLine(key, FormatW(L"%d", value), Kind::Int, range);
}

bool CParamFile::WriteDouble(const std::wstring& key, double value, const ValueRange& range) {
    return WriteLine(key, FormatW(L"%.10f", value), Kind::Double, range);
}

bool CParamFile::WriteHeader(const std::wstring& key) { return WriteLine(key, L"", Kind::Header); }

std::string CParamFile::KeptLinesOfReplacedFile() const {
    std::string old;
    if (GetFileAttributesW(path_) == INVALID_FILE_ATTRIBUTES || !ReadWholeFile(path_, old, kMaxFileBytes)) return {};
    std::string kept;
    std::unordered_set<std::wstring> seen;  // keys whose first line was passed
    // A line runs to the next CR or LF, as the reader cuts it; no byte of a
    // multibyte character is either.
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find_first_of("\r\n", start);
        const bool ended = end != std::string::npos;
        if (!ended) end = old.size();
        const std::string_view line(old.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // Only the line the reader takes for a key is superseded by the
        // written one: its first, ended line, when its value is what the
        // writer's kind can read. Later lines of the key and damaged values are
        // text the reader never took, kept as they are.
        bool superseded = false;
        if (line.front() == '[') {
            const std::wstring text = MbToWide(line);
            const size_t close = text.find(L']');
            const std::wstring key = close == std::wstring::npos ? std::wstring() : text.substr(1, close - 1);
            const auto it = close == std::wstring::npos ? written_.end() : written_.find(key);
            if (it != written_.end() && seen.insert(key).second && ended) {
                const std::wstring_view value = std::wstring_view(text).substr(close + 1);
                const std::optional<ValueRange>& range = it->second.range;
                switch (it->second.kind) {
                    case Kind::Text: superseded = true; break;
                    case Kind::Header: superseded = value.empty(); break;
                    case Kind::Int:
                        superseded = (range ? RangedInt(value, *range) : ParseSettingInt(value)).has_value();
                        break;
                    case Kind::Double:
                        superseded = (range ? RangedDouble(value, *range) : ParseSettingDouble(value)).has_value();
                        break;
                }
            }
        }
        if (superseded) continue;
        kept.append(line);
        kept += "\r\n";
    }
    return kept;
}

bool CParamFile::Close() {
    if (mode_ == Mode::Closed) return false;
    if (mode_ == Mode::Replace) {
        pending_ += KeptLinesOfReplacedFile();
        written_.clear();
        const FileResult result = SafeWriteFile(path_, pending_);
        if (!result) {
            failed_ = true;
            lastError_ = result.message;
        }
        pending_.clear();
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
    return true;
}

void CParamFile::LoadBytes(std::string_view bytes) { text_ = MbToWide(bytes); }

std::optional<std::wstring> CParamFile::Lookup(const std::wstring& key) const {
    const std::wstring needle = L"[" + key + L"]";
    // Only a line's own key counts: "[key]" inside another line's value is text.
    for (size_t at = text_.find(needle); at != std::wstring::npos; at = text_.find(needle, at + 1)) {
        if (at != 0 && !IsLineEnd(text_[at - 1])) continue;
        const size_t start = at + needle.size();
        size_t end = start;
        while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
        if (end == text_.size()) return std::nullopt;
        return text_.substr(start, end - start);
    }
    return std::nullopt;
}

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
