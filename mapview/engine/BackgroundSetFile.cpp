#include "mapview/engine/BackgroundSetFile.h"

#include <algorithm>
#include <climits>

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/settings/ParamFile.h"

namespace {

std::wstring TrimStart(std::wstring s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\r' || s[i] == L'\n')) ++i;
    return s.substr(i);
}

// The leading whole number of a text, as a C library reads it; 0 when none.
int LeadingInt(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) v = std::min(v * 10 + (text[i] - L'0'), 2147483648LL);
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// One line: the flag before the first comma; the path runs to the last comma, so a
// path holding commas reads back whole (the writer ends every line with one).
bool ParseLine(const std::wstring& line, int& flag, std::wstring& path)
{
    const size_t first = line.find(L',');
    if (line.size() <= 4 || first == std::wstring::npos) return false;
    flag = LeadingInt(line.substr(0, first));
    const size_t last = line.rfind(L',');
    path = last > first ? line.substr(first + 1, last - first - 1) : line.substr(first + 1);
    return true;
}

template <class Complete>
bool ReadList(BackgroundFileList& list, const std::wstring& rawPath, Complete complete)
{
    const std::wstring path = TrimStart(rawPath);
    if (path.empty()) return false;
    std::string bytes;
    // A list of a few files is a settings file: one beyond their bound is not a list.
    if (!ReadWholeFile(path, bytes, CParamFile::kMaxFileBytes)) return false;
    list.items.clear();
    const std::wstring text = MbToWide(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.find(L'\r', start);
        if (end == std::wstring::npos) break;  // text after the last line end is not a line
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (size_t cr = line.find(L'\r'); cr != std::wstring::npos) line.resize(cr);
        BackgroundFileItem item;
        if (!ParseLine(line, item.enabled, item.path)) continue;
        complete(item);
        list.items.push_back(item);
    }
    return true;
}

}  // namespace

bool WriteBackgroundSetFile(const BackgroundFileList& list, const std::wstring& rawPath, std::wstring* reason)
{
    const std::wstring path = TrimStart(rawPath);
    if (path.empty()) {
        if (reason) *reason = rawPath;
        return false;
    }
    std::wstring text;
    for (const BackgroundFileItem& item : list.items) text += FormatW(L"%d,%s,\r\n", item.enabled, item.path.c_str());
    const FileResult written = SafeWriteFile(path, WideToMb(text));
    if (!written && reason) *reason = written.message;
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
