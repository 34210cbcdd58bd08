#pragma once
// Settings files: one "[key]value" line per value, GBK text with CR LF line ends.
//
// Writing: Open, Write*..., Close. Opened with CFile::modeCreate | CFile::modeWrite
// the lines are collected and Close replaces the file safely (temporary file,
// fsync, rename), so a failure leaves the old file whole. A rewrite changes only
// the rows it means to change: the row the reader takes for a written key gets
// the new value in its place (its bytes stay when the value read is the value
// written), a key the file lacks goes at its end, and every other row (other
// keys, text that is no "[key]value" line, a number the key's reader could not
// take, before which the written row then goes) stays byte for byte, in the
// file's own line ends and encoding (GBK, or UTF-8 after a byte-order mark). A
// file read by Load is replaced only while it still holds what was read.
// Opened with CFile::modeWrite alone the file must exist and each line is
// appended in one write.
//
// Reading: Load, then Read*/FindValue. A UTF-8 byte-order mark makes the file
// UTF-8. A key is found only at the start of a line; its value runs to the
// line's end (CR or LF). A line without a line end is not trusted (it may be
// torn) and reads as absent, except through LookupUnended.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/DeviceFs.h"
#include "shell/helpers/ValueRange.h"

class CParamFile {
public:
    CParamFile() = default;
    ~CParamFile();
    CParamFile(const CParamFile&) = delete;
    CParamFile& operator=(const CParamFile&) = delete;

    bool Open(const std::wstring& path, UINT flags);
    // Each returns false when the line could not be written (or no file is open);
    // CR and LF inside a value are written as blanks so they never start a line.
    bool WriteString(const std::wstring& key, const std::wstring& value);
    bool WriteInt(const std::wstring& key, int32_t value);
    bool WriteDouble(const std::wstring& key, double value);  // "%.10f"
    // A number that its reader takes only within `range` (ReadInt or ReadDouble
    // with the same range): the replaced file's row of the key is superseded only
    // when that reader took it, so a value out of range stays as it was, after.
    bool WriteInt(const std::wstring& key, int32_t value, const ValueRange& range);
    bool WriteDouble(const std::wstring& key, double value, const ValueRange& range);
    // A group header: the key with an empty value, which no reader takes, so a
    // rewrite replaces only the replaced file's empty row of the key.
    bool WriteHeader(const std::wstring& key);
    // False when anything since Open failed to reach the disk.
    bool Close();
    // The reason of the last failure, for the caller's message ("" when none).
    const std::wstring& LastError() const { return lastError_; }

    // False when the file is missing, unreadable or implausibly large; the loaded
    // text is then left as it was.
    bool Load(const std::wstring& path, UINT flags = CFile::modeRead);
    // Takes the file's bytes directly (GBK text).
    void LoadBytes(std::string_view bytes);

    // The value of key, or nullopt when the key has no complete line.
    std::optional<std::wstring> Lookup(const std::wstring& key) const;
    // The value of a key whose first line is the file's last one and has no
    // line end (a file another program wrote that way, or a torn one).
    std::optional<std::wstring> LookupUnended(const std::wstring& key) const;
    // The value text, empty when absent.
    std::wstring FindValue(const std::wstring& key) const;
    // A present value, also an empty one, is returned; out is untouched otherwise.
    bool ReadString(const std::wstring& key, std::wstring& out) const;
    // Numbers need digits: an empty, non-numeric or out-of-range value is absent.
    // Text after the number is ignored ("12abc" reads 12).
    bool ReadInt(const std::wstring& key, int32_t& out) const;
    bool ReadDouble(const std::wstring& key, double& out) const;
    // The same, and a number outside `range` is absent too (a value no entry
    // takes, as 1e308 for a coordinate, is never used).
    bool ReadInt(const std::wstring& key, int32_t& out, const ValueRange& range) const;
    bool ReadDouble(const std::wstring& key, double& out, const ValueRange& range) const;

    // Settings files larger than this are refused by Load.
    static constexpr uint64_t kMaxFileBytes = 16u << 20;

    // The rows of a replacing write merged into the bytes of the file it replaces.
    std::string MergedInto(std::string_view old) const;

private:
    enum class Kind { Text, Int, Double, Header };
    struct Written {
        std::wstring key;
        std::wstring value;
        Kind kind;
        std::optional<ValueRange> range;  // the numbers its reader takes
        double number = 0;                // a Double's value, as held
    };
    bool WriteLine(const std::wstring& key, const std::wstring& value, Kind kind,
                   std::optional<ValueRange> range = std::nullopt, double number = 0);
    // Whether a row's old value is one the key's reader takes, and the same as the written one.
    static bool Takes(const Written& w, std::wstring_view oldValue, bool& same);

    enum class Mode { Closed, Replace, Append };
    Mode mode_ = Mode::Closed;
    std::wstring path_;
    std::vector<Written> written_;  // rows of a replacing write, in order, one per key
    std::unordered_map<std::wstring, size_t> writtenKeys_;
    bool failed_ = false;
    std::wstring lastError_;
    std::wstring text_;
    // The value of the key's first line, when that line is (or is not) ended.
    std::optional<std::wstring> Value(const std::wstring& key, bool ended) const;
};

// A settings file whose rewrite was refused (read-only, a full card, changed by
// another program since it was read) loses nothing: `write` writes the same rows
// into a copy beside it, "<name>-edited<extension>" (numbered when the name is
// taken), and the path of the copy is returned for the caller's message; "" when
// the copy could not be written either. Later refusals of the same file in this
// run rewrite the same copy, so that it holds the latest values, while it is
// there and still holds what was kept in it: a copy another program changed
// meanwhile is left as it is, and a new copy is made.
std::wstring KeepSettingsBeside(const std::wstring& path, const std::function<void(CParamFile&)>& write);

// A settings file rewritten with the rows `write` writes, as every file of
// settings is saved: a refusal keeps the rows beside it (KeepSettingsBeside).
struct SettingsSave {
    bool ok = false;
    std::wstring reason;  // why it was refused ("path: step: reason", the path at least)
    std::wstring copy;    // where the rows are kept instead, "" when nowhere
};
SettingsSave SaveSettingsFile(const std::wstring& path, const std::function<void(CParamFile&)>& write);

// Parsers of a settings value, shared with callers that hold the text themselves.
std::optional<int32_t> ParseSettingInt(std::wstring_view value);
std::optional<double> ParseSettingDouble(std::wstring_view value);
