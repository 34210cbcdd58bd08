#include "receiver/BinDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kKnownIds[] = {kMsgPosition, kMsgDop, kMsg80, kMsgSbasEphemeris, kMsgIonoUtc,
                                 kMsgEphemeris, kMsgRawObservation, kMsg97, kMsg98, kMsgChannels, kMsgJiReply};

// Data bytes the decoder reads for each message; a shorter block is not one.
constexpr size_t kMinPositionData = 50;
constexpr size_t kMinDopData = 14;
constexpr size_t kMinRawObservationData = 12;
constexpr size_t kChannelTableOffset = 12;
constexpr size_t kChannelEntrySize = 24;
constexpr size_t kMinChannelData = kChannelTableOffset + 11 * kChannelEntrySize + 14;

// The longest "$>JI" reply scanned, counted from its "$".
constexpr size_t kJiScanLimit = 200;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }
float F32(const uint8_t* p) { return std::bit_cast<float>(U32(p)); }
double F64(const uint8_t* p) { return std::bit_cast<double>(U64(p)); }

uint16_t DataSum(const uint8_t* data, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += data[i];
    return uint16_t(sum);
}

bool IsTerminator(uint8_t b) { return b == '\r' || b == '\n' || b == '$'; }

}  // namespace

double RawObservationMessage::SecondsOfWeek() const
{
    return F64(secondsBytes.data());
}

CBinDecoder::CBinDecoder() = default;

CBinDecoder::Slot* CBinDecoder::SlotOf(int32_t id)
{
    for (size_t i = 0; i < std::size(kKnownIds); ++i)
        if (kKnownIds[i] == id) return &slots_[i];
    return nullptr;
}

const CBinDecoder::Slot* CBinDecoder::SlotOf(int32_t id) const
{
    return const_cast<CBinDecoder*>(this)->SlotOf(id);
}

bool CBinDecoder::Received(int32_t id) const
{
    const Slot* s = SlotOf(id);
    return s && s->received;
}

void CBinDecoder::ClearReceived(int32_t id)
{
    if (Slot* s = SlotOf(id)) s->received = false;
}

int32_t CBinDecoder::Age(int32_t id) const
{
    const Slot* s = SlotOf(id);
    return s ? s->age : 0;
}

void CBinDecoder::SetAge(int32_t id, int32_t age)
{
    if (Slot* s = SlotOf(id)) s->age = age;
}

bool CBinDecoder::WasDecoded(int32_t id) const
{
    return id != 0 && std::find(decoded_.begin(), decoded_.end(), id) != decoded_.end();
}

bool CBinDecoder::Parse(const uint8_t* bytes, size_t count)
{
    decoded_.clear();
    fifo_.Append(bytes, count);
    while (fifo_.Size() >= 4) {
        const uint8_t* p = fifo_.Data();
        if (p[0] != '$') {
            // Skip to the next "$" in one step; the same as dropping one byte at a time.
            const void* next = std::memchr(p, '$', fifo_.Size());
            fifo_.Remove(next ? size_t(static_cast<const uint8_t*>(next) - p) : fifo_.Size());
            continue;
        }
        Step step = Step::kConsumed;
        if (p[1] == 'B' && p[2] == 'I' && p[3] == 'N') step = TakeBlock();
        else if (p[1] == '>' && p[2] == 'J' && p[3] == 'I') step = TakeJiReply();
        else fifo_.Remove(1);
        if (step == Step::kNeedMore) break;
    }
    return !decoded_.empty();
}

bool CBinDecoder::LengthCoversFields(int32_t id, size_t n) const
{
    switch (id) {
    case kMsgPosition: return n >= kMinPositionData;
    case kMsgDop: return n >= kMinDopData;
    case kMsgRawObservation: return n >= kMinRawObservationData;
    case kMsgChannels: return n >= kMinChannelData;
    default: return true;
    }
}

CBinDecoder::Step CBinDecoder::TakeBlock()
{
    if (fifo_.Size() < BinBlock::kHeaderSize) return Step::kNeedMore;
    const uint8_t* p = fifo_.Data();
    const int32_t id = U16(p + 4);
    const size_t length = U16(p + 6);
    if (length > BinBlock::kMaxDataLength) {
        // No block is that long: this "$BIN" is garbage.
        fifo_.Remove(1);
        return Step::kConsumed;
    }
    const size_t total = length + BinBlock::kOverhead;
    if (fifo_.Size() < total) return Step::kNeedMore;
    const bool sumOk = DataSum(p + BinBlock::kHeaderSize, length) == U16(p + BinBlock::kHeaderSize + length);
    Slot* slot = SlotOf(id);
    if (!sumOk || (slot && !LengthCoversFields(id, length))) {
        // Not a block after all; look for one from the next byte on.
        fifo_.Remove(1);
        return Step::kConsumed;
    }
    if (!slot) {
        // A sound block of a message we do not read.
        fifo_.Remove(total);
        return Step::kConsumed;
    }
    blockLength_ = fifo_.Read(block_.data(), total);
    slot->received = true;
    slot->age = 0;
    DecodeBlock(id, length);
    decoded_.push_back(id);
    return Step::kConsumed;
}

CBinDecoder::Step CBinDecoder::TakeJiReply()
{
    const uint8_t* p = fifo_.Data();
    const size_t avail = std::min(fifo_.Size(), kJiScanLimit);
    size_t end = 4;
    while (end < avail && !IsTerminator(p[end])) ++end;
    const bool terminated = end < avail;
    const bool complete = terminated || end == kJiScanLimit;

    // Fields 1..7 of the text, split at commas.
    for (auto& f : jiFields_) f.clear();
    size_t field = 0;
    size_t start = 4;
    if (start < end && p[start] == ',') ++start;
    else start = end;  // "$>JI" not followed by a comma carries no fields
    for (size_t i = start; i <= end && field < jiFields_.size(); ++i) {
        if (i == end || p[i] == ',') {
            jiFields_[field++].assign(reinterpret_cast<const char*>(p + start), i - start);
            start = i + 1;
        }
    }
    if (Slot* s = SlotOf(kMsgJiReply)) {
        s->received = true;
        s->age = 0;
    }
    decoded_.push_back(kMsgJiReply);
    if (!complete) return Step::kNeedMore;  // decoded again in full when the rest arrives
    fifo_.Remove(end);  // a terminator stays and is skipped or starts the next block
    return Step::kConsumed;
}

void CBinDecoder::DecodeBlock(int32_t id, size_t length)
{
    const uint8_t* data = block_.data() + BinBlock::kHeaderSize;
    auto copyIf = [&](RawBlockCopy& copy, size_t maxBlock) {
        copy.kept = blockLength_ >= 1 && blockLength_ <= maxBlock;
        if (copy.kept) copy.bytes.assign(block_.data(), block_.data() + blockLength_);
        return copy.kept;
    };
    switch (id) {
    case kMsgPosition: DecodePosition(data); break;
    case kMsgDop: DecodeDop(data, length); break;
    case kMsgSbasEphemeris: copyIf(raw93_, 99); break;
    case kMsgIonoUtc: copyIf(raw94_, 199); break;
    case kMsgEphemeris:
        if (Slot* s = SlotOf(id)) s->received = copyIf(raw95_, 299);
        break;
    case kMsgRawObservation:
        raw96_.week = U16(data + 2);
        std::memcpy(raw96_.secondsBytes.data(), data + 4, 8);
        if (Slot* s = SlotOf(id)) s->received = copyIf(raw96_.block, 499);
        break;
    case kMsgChannels: DecodeChannels(data); break;
    default: break;
    }
}

void CBinDecoder::DecodePosition(const uint8_t* d)
{
    PositionMessage& m = position_;
    m.diffAge = d[0];
    m.satCount = d[1];
    m.week = U16(d + 2);
    m.secondsOfWeek = F64(d + 4);
    m.latitude = F64(d + 12);
    m.longitude = F64(d + 20);
    m.height = double(F32(d + 28));
    m.residualSigma = F32(d + 44);
    m.navMode = U16(d + 48);
    UtcDateTime utc;
    m.utc = GpsToUtc(m.week, m.secondsOfWeek, utc) ? utc : UtcDateTime{};
}

void CBinDecoder::DecodeDop(const uint8_t* d, size_t length)
{
    // Decoded on the first arrival, then on every fourth: the first fix shows
    // its satellite counts at once, not four seconds later.
    if (dopCounter_ > 0 && ++dopCounter_ <= kDopEvery) return;
    dopCounter_ = 1;
    dop_.satsTracked = std::popcount(U32(d));
    dop_.satsUsed = std::popcount(U32(d + 4));
    dop_.hdop = U16(d + 10) * 0.1;
    dop_.vdop = U16(d + 12) * 0.1;
    // A 14-byte block (CR LF at block bytes 24 and 25) carries no vertical DOP.
    if (length == 14 && block_[24] == 13 && block_[25] == 10) dop_.vdop = 88.0;
}

void CBinDecoder::DecodeChannels(const uint8_t* d)
{
    // Decoded on the first arrival, then on every sixth: at the usual rate of one
    // block in five seconds, the satellite pages would stay empty for thirty.
    if (channelCounter_ > 0 && ++channelCounter_ <= kChannelsEvery) return;
    channelCounter_ = 1;
    for (size_t i = 0; i < kChannels; ++i) {
        const uint8_t* e = d + kChannelTableOffset + i * kChannelEntrySize;
        SatInfoRecord& s = channels_[i];
        s.prn = e[1];
        s.status = e[2];
        s.elevation = e[8];
        s.azimuth = e[9] * 2;
        const double c = U16(e + 12);
        double snr = 0.0;
        if (c > 0.000001) {
            snr = 10.0 * std::log10(c * 4096.0 * 0.0125);
            if (snr < 0.000001) snr = 0.0;
        }
        s.snr = snr;
    }
}
