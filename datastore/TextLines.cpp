/*
 * Splits text by moving a view forward, without copying, so the text must outlive the cutter and
 * its lines.
 */
#include "datastore/TextLines.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

bool TextLineCutter::Next(std::wstring_view& line) {
    // LF wins even when a CR comes earlier: "a\rb\nc" gives "a\rb" and leaves "c" in Rest. A CR
    // before the LF stays in the line until CutAtLineEnd drops it.
    size_t end = rest_.find(L'\n');
    if (end == std::wstring_view::npos) end = rest_.find(L'\r');
    if (end == std::wstring_view::npos) return false;
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return true;
}

std::wstring_view CutAtLineEnd(std::wstring_view line) {
    size_t cr = line.find(L'\r');
    if (cr != std::wstring_view::npos) line = line.substr(0, cr);
    size_t lf = line.find(L'\n');
    if (lf != std::wstring_view::npos) line = line.substr(0, lf);
    return line;
}

bool ReadTextFile(std::wstring_view devicePath, std::wstring& text, uint64_t maxBytes) {
    std::string bytes;
    if (!ReadWholeFile(devicePath, bytes, maxBytes)) return false;
    text = MbToWide(bytes);
    return true;
}
