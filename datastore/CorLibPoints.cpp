#include "datastore/CorLibPoints.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LargePages.h"

namespace {

// A record: kind, source, the five texts' lengths, then the texts. A length
// below 0xFFFF takes two bytes; a longer one the marker and four more.
constexpr uint16_t kLongLength = 0xFFFF;

template <class T>
void Put(char*& at, T value) {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

template <class T>
T Get(const char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

void CorLibTextPool::Encode(std::wstring_view text, std::string& out) {
    out.clear();
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        // Seven bits a byte, the high bit saying that more follow: ASCII stays itself.
        while (c >= 0x80) {
            out.push_back(static_cast<char>((c & 0x7F) | 0x80));
            c >>= 7;
        }
        out.push_back(static_cast<char>(c));
    }
}

std::wstring CorLibTextPool::Decode(std::string_view code) {
    std::wstring out;
    out.reserve(code.size());
    for (size_t i = 0; i < code.size();) {
        uint32_t c = 0;
        for (int shift = 0; i < code.size(); shift += 7) {
            const auto b = static_cast<unsigned char>(code[i++]);
            c |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

char* CorLibTextPool::Room(size_t bytes, uint32_t& record) {
    bytes = (bytes + 3) & ~size_t(3);
    if (blocks_.empty() || used_ + bytes > blockSize_) {
        // Blocks double from 64 kB to 2 MB, so a small library touches little
        // fresh memory; a record longer than a block gets a block of its own size.
        if (!blocks_.empty()) blockSize_ = std::min(blockSize_ * 2, kBlockBytes);
        lastBytes_ = std::max(bytes, blockSize_);
        blocks_.push_back(Block(static_cast<char*>(TakeLargePageBlock(lastBytes_)), Free{lastBytes_}));
        used_ = 0;
        backed_ = 0;
    }
    if (used_ + bytes > backed_) {
        // The block's fresh memory is backed a step at a time just ahead of the
        // records, in one call rather than a fault for every 4 kB page.
        const size_t to = std::min(std::max(backed_ + kBackStep, used_ + bytes), lastBytes_);
        PrefaultForWriting(blocks_.back().get() + backed_, to - backed_);
        backed_ = to;
    }
    record = static_cast<uint32_t>(((blocks_.size() - 1) << kOffsetBits) | (used_ / 4));
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
}

void CorLibTextPool::Reserve(size_t bytes) {
    if (!blocks_.empty()) return;
    // Whole large pages once the records fill one; below that, the size itself.
    blockSize_ = std::clamp((bytes + 4095) & ~size_t(4095), blockSize_, kBlockBytes);
}

const char* CorLibTextPool::At(uint32_t record) const {
    return blocks_[record >> kOffsetBits].get() + size_t(record & ((1u << kOffsetBits) - 1)) * 4;
}

uint32_t CorLibTextPool::AddCoded(int32_t kind, int32_t source, const std::string_view fields[5]) {
    size_t size = 2 * sizeof(int32_t);
    for (int k = 0; k < 5; ++k)
        size += (fields[k].size() < kLongLength ? sizeof(uint16_t) : sizeof(uint16_t) + sizeof(uint32_t)) + fields[k].size();
    uint32_t record;
    char* at = Room(size, record);
    Put(at, kind);
    Put(at, source);
    for (int k = 0; k < 5; ++k) {
        if (fields[k].size() < kLongLength) {
            Put(at, static_cast<uint16_t>(fields[k].size()));
        } else {
            Put(at, kLongLength);
            Put(at, static_cast<uint32_t>(fields[k].size()));
        }
    }
    for (int k = 0; k < 5; ++k) {
        std::memcpy(at, fields[k].data(), fields[k].size());
        at += fields[k].size();
    }
    return record;
}

uint32_t CorLibTextPool::Add(const CorLibPoint& p) {
    std::string coded[5];
    const std::wstring* texts[5] = {&p.strName, &p.strNorthOrLat, &p.strEastOrLon, &p.strHeight, &p.strCode};
    std::string_view fields[5];
    for (int k = 0; k < 5; ++k) {
        Encode(*texts[k], coded[k]);
        fields[k] = coded[k];
    }
    return AddCoded(p.nCoordKind, p.nSource, fields);
}

void CorLibTextPool::Read(uint32_t record, CorLibPoint& p) const {
    const char* at = At(record);
    p.nCoordKind = Get<int32_t>(at);
    p.nSource = Get<int32_t>(at);
    size_t lengths[5];
    for (auto& length : lengths) {
        length = Get<uint16_t>(at);
        if (length == kLongLength) length = Get<uint32_t>(at);
    }
    std::wstring* texts[5] = {&p.strName, &p.strNorthOrLat, &p.strEastOrLon, &p.strHeight, &p.strCode};
    for (int k = 0; k < 5; ++k) {
        *texts[k] = Decode(std::string_view(at, lengths[k]));
        at += lengths[k];
    }
}

int32_t CorLibTextPool::SourceOf(uint32_t record) const {
    const char* at = At(record) + sizeof(int32_t);
    return Get<int32_t>(at);
}

std::wstring CorLibTextPool::NameOf(uint32_t record) const {
    const char* at = At(record) + 2 * sizeof(int32_t);
    size_t length = Get<uint16_t>(at);
    if (length == kLongLength) length = Get<uint32_t>(at);
    // Skip the other four lengths to reach the texts.
    for (int k = 1; k < 5; ++k)
        if (Get<uint16_t>(at) == kLongLength) at += sizeof(uint32_t);
    return Decode(std::string_view(at, length));
}

const CorLibPoint CorLibPointList::operator[](size_t i) const {
    const Slot& s = slots_[i];
    CorLibPoint p;
    pool_->Read(s.record, p);
    p.bDeleted = s.deleted;
    p.nIndex = s.index;
    p.nShownIndex = s.shownIndex;
    return p;
}

void CorLibPointList::push_back(const CorLibPoint& p) {
    slots_.push_back({pool_->Add(p), p.bDeleted, p.nIndex, p.nShownIndex});
}

void CorLibPointList::Set(size_t i, const CorLibPoint& p) {
    slots_[i] = {pool_->Add(p), p.bDeleted, p.nIndex, p.nShownIndex};
}

void CorLibPointList::PushCopyOf(const CorLibPointList& other, size_t i, int32_t shownIndex) {
    if (other.pool_ != pool_) {
        CorLibPoint p = other[i];
        p.nShownIndex = shownIndex;
        push_back(p);
        return;
    }
    Slot s = other.slots_[i];
    s.shownIndex = shownIndex;
    slots_.push_back(s);
}
