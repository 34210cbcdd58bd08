#include "mapview/engine/BackgroundSetFile.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "platform/base/DeviceFs.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "shell/settings/ParamFile.h"

namespace {

std::wstring TrimStart(std::wstring s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\r' || s[i] == L'\n')) ++i;
    return s.substr(i);
}

// A shown flag: a whole number, blanks around it allowed.
bool ReadFlag(const std::wstring& text, int& flag)
{
    const std::wstring trimmed = Trimmed(text);
    size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == L'+' || trimmed[i] == L'-')) ++i;
    if (i == trimmed.size()) return false;
    for (size_t k = i; k < trimmed.size(); ++k)
        if (trimmed[k] < L'0' || trimmed[k] > L'9') return false;
    const std::optional<int32_t> value = ParseSettingInt(trimmed);
    if (!value) return false;
    flag = *value;
    return true;
}

// One line: the flag before the first comma, then the path. The writer ends every
// line with a comma, so a path holding commas reads back whole: it runs to the last
// comma, or to the line's end when the line does not end with one.
bool ParseLine(const std::wstring& line, int& flag, std::wstring& path)
{
    const size_t first = line.find(L',');
    if (line.size() <= 4 || first == std::wstring::npos || !ReadFlag(line.substr(0, first), flag)) return false;
    const size_t last = line.rfind(L',');
    path = last > first && last + 1 == line.size() ? line.substr(first + 1, last - first - 1) : line.substr(first + 1);
    if (path.empty()) return false;  // an entry names a file
    // The writer writes an entry as "flag,path,": one whose line would be too short to
    // read back ("1  ,a" written as "1,a,") is a line that names no entry, kept as it stands.
    return std::to_wstring(flag).size() + path.size() + 2 > 4;
}

// What names an entry of a row, to tell whether a rewrite must write it anew.
std::wstring EntryMeaning(int flag, const std::wstring& path) { return FormatW(L"%d,%s", flag, path.c_str()); }

template <class Complete>
bool ReadList(BackgroundFileList& list, const std::wstring& rawPath, Complete complete)
{
    const std::wstring path = TrimStart(rawPath);
    if (path.empty()) return false;
    std::string bytes;
    // A list of a few files is a settings file: one beyond their bound is not a list.
    if (!ReadWholeFile(path, bytes, CParamFile::kMaxFileBytes)) return false;
    list.items.clear();
    list.keptLines.clear();
    list.keptRest.clear();
    list.rows.Cut(bytes);
    const std::vector<TextRow>& rows = list.rows.Rows();
    list.rowEntries.assign(rows.size(), std::wstring());
    // A line ends at LF, or at CR in a file without LF; no byte of a multibyte
    // character is either. Text after the last line end is not a line.
    const size_t lastLf = bytes.rfind('\n');
    size_t at = 0;  // where the row begins in the file
    std::string rest;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TextRow& row = rows[i];
        const bool isRest = row.end.empty() || (lastLf != std::string::npos && at > lastLf);
        at += row.bytes.size() + row.end.size();
        if (isRest) {
            rest += row.bytes + row.end;
            continue;
        }
        std::string_view raw = row.bytes;
        if (i == 0 && list.rows.Utf8()) raw.remove_prefix(kUtf8ByteOrderMark.size());
        BackgroundFileItem item;
        // A CR or a NUL inside the line is damage that would cut the path short.
        if (raw.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos &&
            ParseLine(list.rows.Decode(raw), item.enabled, item.path)) {
            complete(item);
            list.rowEntries[i] = EntryMeaning(item.enabled, item.path);
            list.items.push_back(item);
        } else if (!Trimmed(list.rows.Decode(raw)).empty()) {
            list.keptLines.emplace_back(raw);
        }
    }
    if (!Trimmed(list.rows.Decode(rest)).empty()) list.keptRest = rest;
    // What a rewrite of this file may go over.
    NoteFileRead(path, bytes);
    return true;
}

}  // namespace

bool WriteBackgroundSetFile(const BackgroundFileList& list, const std::wstring& rawPath, std::wstring* reason,
                            std::wstring* keptIn)
{
    if (keptIn) keptIn->clear();
    const std::wstring path = TrimStart(rawPath);
    if (path.empty()) {
        if (reason) *reason = rawPath;
        return false;
    }
    std::string bytes;
    if (!list.rows.Rows().empty()) {
        // Over the file read: only the rows of entries that changed are written anew.
        std::vector<std::wstring> entries;
        for (const BackgroundFileItem& item : list.items) entries.push_back(FormatW(L"%d,%s,", item.enabled, item.path.c_str()));
        std::vector<bool> isEntry(list.rowEntries.size());
        for (size_t i = 0; i < isEntry.size(); ++i) isEntry[i] = !list.rowEntries[i].empty();
        bytes = list.rows.Merge(isEntry, entries, [&](size_t row, size_t entry) {
            return list.rowEntries[row] == EntryMeaning(list.items[entry].enabled, list.items[entry].path);
        });
    } else {
        std::wstring text;
        for (const BackgroundFileItem& item : list.items) text += FormatW(L"%d,%s,\r\n", item.enabled, item.path.c_str());
        bytes = WideToMb(text);
        for (const std::string& line : list.keptLines) bytes += line + "\r\n";
        // The rest stays a rest only behind an LF: in a file without one a CR ends lines.
        if (list.keptRest.find('\r') != std::string::npos && bytes.find('\n') == std::string::npos) bytes += "\r\n";
        bytes += list.keptRest;
    }
    const FileResult written = SafeWriteFile(path, bytes);
    if (!written && reason) *reason = written.message;
    if (!written && keptIn) *keptIn = KeepBytesBeside(path, bytes);
    // What this program wrote is what a later rewrite may go over, as if read.
    if (written) NoteFileRead(path, bytes);
    return written.ok;
}

bool ReadBackgroundSetFile(BackgroundFileList& list, const std::wstring& path)
{
    return ReadList(list, path, [](BackgroundFileItem& item) { FillBackgroundFileInfo(item); });
}

bool ReadImageListFile(BackgroundFileList& list, const std::wstring& path)
{
    return ReadList(list, path, [](BackgroundFileItem& item) { FormatFileSize(item); });
}

int IsImageFile(const std::wstring& path)
{
    if (path.size() < 6) return 0;
    std::wstring tail = path.substr(path.size() - 5);
    for (wchar_t& c : tail) c = ToUpperChar(c);
    static const wchar_t* const kinds[] = {L".BMP", L".GIF", L".JPG", L".PCX", L".PNG", L".TGA", L".TIF"};
    for (int i = 0; i < 7; ++i)
        if (tail.find(kinds[i]) != std::wstring::npos) return i + 1;
    return 0;
}

bool FormatFileSize(BackgroundFileItem& item)
{
    std::wstring path = TrimStart(item.path);
    while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
    if (path.empty()) return false;
    item.kind = IsImageFile(path);
    FileDateAndSize(path, item.date, item.size);
    return true;
}
