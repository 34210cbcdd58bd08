#include "mapview/dxf/DxfPairs.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/base/Text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

// A code line: a whole number, blanks around it allowed.
int32_t ParseCode(std::string_view text)
{
    text = SkipBlanks(text);
    while (!text.empty() && (IsBlank(text.back()))) text.remove_suffix(1);
    if (text.empty()) return DxfPairList::kBadCode;
    int32_t value = 0;
    const char* first = text.data();
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return DxfPairList::kBadCode;
    return value;
}

}  // namespace

double DxfParseReal(std::string_view text, bool& ok)
{
    text = SkipBlanks(text);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    ok = ec == std::errc() && end != first && std::isfinite(value);
    return ok ? value : 0.0;
}

int32_t DxfParseInt(std::string_view text, bool& ok)
{
    text = SkipBlanks(text);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
    int64_t value = 0;
    const char* p = first;
    for (; p != last && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturate, as a C library would
    }
    ok = p != first;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

void DxfPairList::Build(std::string bytes)
{
    Build(std::move(bytes), [](int) {});
}

void DxfPairList::BuildWith(std::string bytes, void (*report)(void*, int), void* context)
{
    Clear();
    bytes_ = std::move(bytes);
    const char* const base = bytes_.data();
    const size_t length = bytes_.size();
    // A rough guess keeps the vector from regrowing many times on big files.
    entries_.reserve(length / 16);

    size_t pos = 0;
    size_t line = 0;
    int lastPercent = -1;
    // Reads one line; returns its [begin, end) and moves pos past its line end.
    auto nextLine = [&](size_t& begin, size_t& end) {
        while (pos < length && base[pos] == ' ') ++pos;
        begin = pos;
        // memchr for the nearer of CR and LF: search LF first, then CR in the span.
        const char* lf = static_cast<const char*>(std::memchr(base + pos, '\n', length - pos));
        const size_t lfPos = lf ? size_t(lf - base) : length;
        const char* cr = static_cast<const char*>(std::memchr(base + pos, '\r', lfPos - pos));
        end = cr ? size_t(cr - base) : lfPos;
        pos = end;
        if (pos < length) {
            if (base[pos] == '\r' && pos + 1 < length && base[pos + 1] == '\n') pos += 2;
            else ++pos;
        }
        ++line;
    };

    while (pos < length) {
        const int percent = static_cast<int>(uint64_t(pos) * 100 / length);
        if (percent != lastPercent) {
            lastPercent = percent;
            report(context, percent);
        }
        size_t codeBegin, codeEnd, valueBegin, valueEnd;
        const size_t codeLine = line + 1;
        nextLine(codeBegin, codeEnd);
        const bool haveValue = pos < length;
        if (!haveValue && codeBegin == codeEnd) break;  // an empty last line ends the file
        if (haveValue) {
            nextLine(valueBegin, valueEnd);
        } else {
            valueBegin = valueEnd = length;
            issues_.oddLineCount = true;
        }
        const int32_t code = ParseCode(std::string_view(base + codeBegin, codeEnd - codeBegin));
        if (code == kBadCode && issues_.badCodes++ == 0) issues_.firstBadCodeLine = codeLine;
        entries_.push_back(Entry{static_cast<uint32_t>(valueBegin), static_cast<uint32_t>(valueEnd - valueBegin), code,
                                 static_cast<uint32_t>(codeLine)});
    }
    entries_.shrink_to_fit();
}

std::wstring DxfPairList::Text(size_t i) const
{
    const std::string_view v = Value(i);
    bool ascii = true;
    for (char c : v) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::wstring(v.begin(), v.end());
    return MbToWide(v);
}

bool DxfPairList::ValueIs(size_t i, std::string_view keyword) const
{
    const std::string_view v = Value(i);
    if (v.size() != keyword.size()) return false;
    for (size_t k = 0; k < v.size(); ++k) {
        char a = v[k], b = keyword[k];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

void DxfPairList::Clear()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    entries_.clear();
    entries_.shrink_to_fit();
    issues_ = {};
}
