#include "mapview/dxf/DxfPairs.h"

#include <algorithm>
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
    // Group codes run from -5 to a few thousand.
    if (value <= INT16_MIN || value > INT16_MAX) return DxfPairList::kBadCode;
    return value;
}

}  // namespace

namespace {

// Only blanks may follow a number: "12O4.5" is damage, not 12.
bool OnlyBlanksFrom(const char* p, const char* last)
{
    for (; p != last; ++p)
        if (!IsBlank(*p)) return false;
    return true;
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
    ok = ec == std::errc() && end != first && std::isfinite(value) && OnlyBlanksFrom(end, last);
    return ok ? value : 0.0;
}

int32_t DxfParseLeadingInt(std::string_view text, bool& whole)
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
    whole = p != first && OnlyBlanksFrom(p, last);
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t DxfParseInt(std::string_view text, bool& ok)
{
    const int32_t value = DxfParseLeadingInt(text, ok);
    return ok ? value : 0;
}

void DxfPairList::Build(std::string bytes)
{
    Build(std::move(bytes), [](int) {});
}

void DxfPairList::BuildWith(void (*report)(void*, int), void* context)
{
    const char* const base = data_;
    const size_t length = size_;
    // Two lines a pair: counting the line ends first sizes the list once.
    size_t lineEnds = static_cast<size_t>(std::count(base, base + length, '\n'));
    if (lineEnds == 0) lineEnds = static_cast<size_t>(std::count(base, base + length, '\r'));
    entries_.reserve(lineEnds / 2 + 2);

    size_t pos = 0;
    int lastPercent = -1;
    // Reads one line; returns its [begin, end) and moves pos past its line end.
    auto nextLine = [&](size_t& begin, size_t& end) {
        while (pos < length && base[pos] == ' ') ++pos;
        begin = pos;
        // Lines are short: a plain scan for either line end beats two memchr calls.
        size_t p = pos;
        while (p < length && base[p] != '\n' && base[p] != '\r') ++p;
        end = p;
        pos = end;
        if (pos < length) {
            if (base[pos] == '\r' && pos + 1 < length && base[pos + 1] == '\n') pos += 2;
            else ++pos;
        }
    };

    size_t nextReport = 0;  // the byte position where the percentage next changes
    while (pos < length) {
        if (pos >= nextReport) {
            const int percent = static_cast<int>(uint64_t(pos) * 100 / length);
            if (percent != lastPercent) {
                lastPercent = percent;
                report(context, percent);
            }
            nextReport = static_cast<size_t>((uint64_t(percent) + 1) * length / 100);
            while (static_cast<int>(uint64_t(nextReport) * 100 / length) <= percent && nextReport < length) ++nextReport;
        }
        size_t codeBegin, codeEnd, valueBegin, valueEnd;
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
        if (code == kBadCode && issues_.badCodes++ == 0) issues_.firstBadCodeLine = entries_.size();
        const size_t valueLength = valueEnd - valueBegin;
        entries_.push_back(Entry{static_cast<uint32_t>(valueBegin),
                                 valueLength >= kLongValue ? kLongValue : static_cast<uint16_t>(valueLength),
                                 static_cast<int16_t>(code)});
    }
    if (issues_.badCodes > 0) issues_.firstBadCodeLine = LineOf(issues_.firstBadCodeLine);
}

std::string_view DxfPairList::Value(size_t i) const
{
    const Entry& e = entries_[i];
    const char* begin = data_ + e.valueOffset;
    if (e.valueLength != kLongValue) return std::string_view(begin, e.valueLength);
    const char* end = begin;
    const char* limit = data_ + size_;
    while (end < limit && *end != '\r' && *end != '\n') ++end;
    return std::string_view(begin, size_t(end - begin));
}

size_t DxfPairList::LineOf(size_t i) const
{
    // The code line of pair i: count the line ends before its value, then step back one.
    const char* base = data_;
    const char* at = base + entries_[i].valueOffset;
    size_t line = 1;
    for (const char* p = base; p < at; ++p) {
        if (*p == '\n') ++line;
        else if (*p == '\r' && (p + 1 >= at || p[1] != '\n')) ++line;
    }
    return line > 1 ? line - 1 : 1;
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
    text_.clear();
    text_.shrink_to_fit();
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
    entries_.clear();
    entries_.shrink_to_fit();
    issues_ = {};
}
