#include "mapview/dxf/DxfPairs.h"

#include <algorithm>
#include <bit>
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

void DxfPairList::Open(std::string_view bytes, size_t blockBytes)
{
    Clear();
    memory_ = bytes;
    fromMemory_ = true;
    memoryBlock_ = blockBytes;
    fileSize_ = bytes.size();
    if (blockBytes == 0) {
        data_ = bytes.data();
        have_ = bytes.size();
        sourceEnded_ = true;
    }
}

void DxfPairList::Open(CFile file, uint64_t size)
{
    Clear();
    file_ = std::move(file);
    fileSize_ = size;
}

namespace {

// The first CR or LF in [p, limit), or limit. Lines are short, so whole words are
// tested for a byte below 14 (which takes in both line ends) before single bytes.
const char* LineEnd(const char* p, const char* limit)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        while (limit - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            uint64_t below = (word - kOnes * 14) & ~word & kHighs;
            while (below != 0) {
                // The lowest flagged byte is exact; bytes above it may be flagged by a borrow.
                const char* at = p + (std::countr_zero(below) >> 3);
                if (*at == '\n' || *at == '\r') return at;
                below &= below - 1;
            }
            p += 8;
        }
    }
    while (p < limit && *p != '\n' && *p != '\r') ++p;
    return p;
}

}  // namespace

void DxfPairList::AddPair(size_t codeBegin, size_t codeEnd, size_t valueBegin, size_t valueEnd)
{
    const int32_t code = ParseCode(std::string_view(data_ + codeBegin, codeEnd - codeBegin));
    if (code == kBadCode && issues_.badCodes++ == 0) issues_.firstBadCodeLine = LineOf(Count());
    const size_t valueLength = valueEnd - valueBegin;
    entries_.push_back(Entry{static_cast<uint32_t>(valueBegin),
                             valueLength >= kLongValue ? kLongValue : static_cast<uint16_t>(valueLength),
                             static_cast<int16_t>(code)});
}

void DxfPairList::Report()
{
    const uint64_t at = dataStart_ + scan_;
    const int percent = fileSize_ ? static_cast<int>(std::min<uint64_t>(at, fileSize_) * 100 / fileSize_) : 0;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    if (report_) report_(reportContext_, percent);
}

void DxfPairList::SplitPairs()
{
    const char* const base = data_;
    const size_t length = have_;
    const bool last = sourceEnded_;
    // Progress is said whenever the percentage of the bytes read changes.
    const uint64_t total = fileSize_ ? fileSize_ : 1;
    auto nextReport = [&](size_t from) {
        const uint64_t next = (uint64_t(lastPercent_) + 1) * total / 100;
        uint64_t at = next > dataStart_ ? next - dataStart_ : 0;
        while (at < length && (dataStart_ + at) * 100 / total <= uint64_t(lastPercent_)) ++at;
        return std::max<size_t>(static_cast<size_t>(at), from);
    };
    size_t reportAt = lastPercent_ < 0 ? scan_ : nextReport(scan_);
    // Steps over the line end at p (CR LF, CR or LF); false when the bytes at hand
    // cannot tell which it is.
    auto stepOverLineEnd = [&](size_t& p) {
        if (p >= length) return last;
        if (base[p] == '\r') {
            if (p + 1 >= length) {
                ++p;
                return last;
            }
            p += base[p + 1] == '\n' ? 2 : 1;
        } else {
            ++p;
        }
        return true;
    };
    size_t pos = scan_;
    while (pos < length) {
        if (pos >= reportAt) {
            scan_ = pos;
            Report();
            reportAt = nextReport(pos + 1);
        }
        size_t p = pos;
        while (p < length && base[p] == ' ') ++p;
        const size_t codeBegin = p;
        // Most code lines are a few digits: their number is taken while they are read.
        int32_t code = 0;
        bool codeRead = false;
        {
            size_t q = p;
            const bool negative = q < length && base[q] == '-';
            if (negative) ++q;
            const size_t digits = q;
            int32_t value = 0;
            while (q < length && q - digits < 5 && static_cast<unsigned char>(base[q] - '0') < 10)
                value = value * 10 + (base[q++] - '0');
            if (q > digits && q < length && (base[q] == '\n' || base[q] == '\r')) {
                code = negative ? -value : value;
                if (code <= INT16_MIN || code > INT16_MAX) code = kBadCode;
                codeRead = true;
                p = q;
            }
        }
        if (!codeRead) p = static_cast<size_t>(LineEnd(base + p, base + length) - base);
        const size_t codeEnd = p;
        if (!stepOverLineEnd(p)) break;
        if (p >= length) {
            if (!last) break;
            // The file ends after the code line: an empty last line ends the file, any
            // other has no value.
            if (codeBegin != codeEnd) {
                AddPair(codeBegin, codeEnd, length, length);
                issues_.oddLineCount = true;
            }
            pos = length;
            break;
        }
        size_t v = p;
        while (v < length && base[v] == ' ') ++v;
        const size_t valueBegin = v;
        v = static_cast<size_t>(LineEnd(base + v, base + length) - base);
        const size_t valueEnd = v;
        if (!stepOverLineEnd(v)) break;
        if (codeRead) {
            if (code == kBadCode && issues_.badCodes++ == 0) issues_.firstBadCodeLine = LineOf(Count());
            const size_t valueLength = valueEnd - valueBegin;
            entries_.push_back(Entry{static_cast<uint32_t>(valueBegin),
                                     valueLength >= kLongValue ? kLongValue : static_cast<uint16_t>(valueLength),
                                     static_cast<int16_t>(code)});
        } else {
            AddPair(codeBegin, codeEnd, valueBegin, valueEnd);
        }
        pos = v;
    }
    scan_ = pos;
    if (last && pos >= length) done_ = true;
}

bool DxfPairList::ReadBlock()
{
    if (!fromMemory_ && !file_.IsOpen()) return false;
    if (fromMemory_ && memoryBlock_ == 0) return false;  // all of it is at hand
    const uint64_t left = fileSize_ > dataStart_ + have_ ? fileSize_ - (dataStart_ + have_) : 0;
    if (left == 0) return false;
    // The pairs still needed and the bytes from the first of them on move to the front.
    const size_t released = std::min(keepFrom_ > base_ ? keepFrom_ - base_ : 0, entries_.size());
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(released));
    base_ += released;
    size_t drop = scan_;
    if (!entries_.empty()) drop = std::min<size_t>(drop, entries_.front().valueOffset);
    if (drop > 0) {
        std::memmove(buffer_.get(), buffer_.get() + drop, have_ - drop);
        have_ -= drop;
        scan_ -= drop;
        dataStart_ += drop;
        for (Entry& e : entries_) e.valueOffset -= static_cast<uint32_t>(drop);
    }
    // The bytes at hand are now a pair not yet whole. A line longer than a block
    // (a damaged file, a run of NULs) is read on in ever larger blocks, so that the
    // scans of it stay linear in its length instead of one more block each time;
    // bytes in memory read in small blocks alike.
    const size_t block = std::max(fromMemory_ ? memoryBlock_ : kBlockBytes, have_);
    if (capacity_ - have_ < block) {
        // A pair longer than the room left, or a first read: room for another block.
        const size_t grown = std::max(have_ + block, capacity_ * 2);
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (have_) std::memcpy(bigger.get(), buffer_.get(), have_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    data_ = buffer_.get();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(std::min(capacity_ - have_, block), left));
    size_t n = 0;
    if (fromMemory_) {
        std::memcpy(buffer_.get() + have_, memory_.data() + dataStart_ + have_, want);
        n = want;
    } else {
        n = file_.Read(buffer_.get() + have_, static_cast<UINT>(want));
    }
    if (n == 0) return false;  // the file shrank while it was read
    have_ += n;
    return true;
}

bool DxfPairList::ReadMore()
{
    while (!done_) {
        const size_t before = Count();
        SplitPairs();
        if (Count() > before) return true;
        if (done_) return false;
        if (!ReadBlock()) sourceEnded_ = true;
    }
    return false;
}

bool DxfPairList::StartsWith(std::string_view prefix)
{
    while (dataStart_ == 0 && have_ < prefix.size() && !sourceEnded_)
        if (!ReadBlock()) sourceEnded_ = true;
    return dataStart_ == 0 && have_ >= prefix.size() && std::memcmp(data_, prefix.data(), prefix.size()) == 0;
}

void DxfPairList::ReadToEnd()
{
    while (!done_) {
        Release(Count());
        ReadMore();
    }
}

std::string_view DxfPairList::Value(size_t i) const
{
    const Entry& e = entries_[i - base_];
    const char* begin = data_ + e.valueOffset;
    if (e.valueLength != kLongValue) return std::string_view(begin, e.valueLength);
    const char* end = begin;
    const char* limit = data_ + have_;
    while (end < limit && *end != '\r' && *end != '\n') ++end;
    return std::string_view(begin, size_t(end - begin));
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
    memory_ = {};
    fromMemory_ = false;
    memoryBlock_ = 0;
    file_.Close();
    fileSize_ = 0;
    buffer_.reset();
    capacity_ = 0;
    data_ = nullptr;
    have_ = 0;
    dataStart_ = 0;
    scan_ = 0;
    sourceEnded_ = done_ = false;
    entries_.clear();
    entries_.shrink_to_fit();
    base_ = keepFrom_ = 0;
    issues_ = {};
    lastPercent_ = -1;
}
