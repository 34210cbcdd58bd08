// Decoder of the receiver's byte stream: "$BIN" binary blocks and "$>JI"
// identification replies, cut from arbitrary chunks.
#pragma once

#include "receiver/ByteFifo.h"
#include "receiver/GpsTime.h"
#include "receiver/SatInfoRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Wire layout of a block: "$BIN", id (u16), data length L (u16), L data bytes,
// 16-bit sum of the data bytes, CR LF; little-endian.
namespace BinBlock {
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kOverhead = 12;      // header, checksum and CR LF
inline constexpr size_t kMaxBlockSize = 2000;
inline constexpr size_t kMaxDataLength = kMaxBlockSize - kOverhead;
}  // namespace BinBlock

// Ids the decoder knows; 100 in the decoded list stands for a "$>JI" reply.
enum BinMessageId : int32_t {
    kMsgPosition = 1,
    kMsgDop = 2,
    kMsg80 = 80,
    kMsgSbasEphemeris = 93,
    kMsgIonoUtc = 94,
    kMsgEphemeris = 95,
    kMsgRawObservation = 96,
    kMsg97 = 97,
    kMsg98 = 98,
    kMsgChannels = 99,
    kMsgJiReply = 100,
};

struct PositionMessage {
    uint8_t diffAge = 0;
    uint8_t satCount = 0;
    uint16_t week = 0;
    double secondsOfWeek = 0.0;
    UtcDateTime utc;  // from week and seconds, leap seconds removed
    double latitude = 0.0;
    double longitude = 0.0;
    double height = 0.0;
    uint16_t navMode = 0;
    float residualSigma = 0.0f;
};

struct DopMessage {
    int32_t satsTracked = 0;
    int32_t satsUsed = 0;
    double hdop = 0.0;
    double vdop = 0.0;
};

// A raw block kept whole (header to CR LF) for the static observation file.
struct RawBlockCopy {
    std::vector<uint8_t> bytes;
    bool kept = false;
};

struct RawObservationMessage {
    uint16_t week = 0;
    std::array<uint8_t, 8> secondsBytes{};  // the seconds of week as sent
    double SecondsOfWeek() const;
    RawBlockCopy block;
};

class CBinDecoder {
public:
    static constexpr size_t kChannels = 12;

    CBinDecoder();

    // Appends the chunk and decodes every complete block and reply in the
    // input; true when at least one was decoded in this call.
    bool Parse(const uint8_t* bytes, size_t count);
    bool WasDecoded(int32_t id) const;
    const std::vector<int32_t>& DecodedIds() const { return decoded_; }

    // Received flag and age in seconds per known id (and kMsgJiReply);
    // unknown ids read as not received.
    bool Received(int32_t id) const;
    void ClearReceived(int32_t id);
    int32_t Age(int32_t id) const;
    void SetAge(int32_t id, int32_t age);

    const PositionMessage& Position() const { return position_; }
    const DopMessage& Dop() const { return dop_; }
    const std::array<SatInfoRecord, kChannels>& Channels() const { return channels_; }
    const RawBlockCopy& Raw93() const { return raw93_; }
    const RawBlockCopy& Raw94() const { return raw94_; }
    const RawBlockCopy& Raw95() const { return raw95_; }
    const RawObservationMessage& Raw96() const { return raw96_; }
    // Fields 1 to 7 of the last "$>JI" reply (bytes as received).
    const std::array<std::string, 7>& JiFields() const { return jiFields_; }

    // The last block cut from the stream.
    const uint8_t* LastBlock() const { return block_.data(); }
    size_t LastBlockLength() const { return blockLength_; }
    size_t PendingBytes() const { return fifo_.Size(); }

private:
    struct Slot {
        bool received = false;
        int32_t age = 0;
    };
    Slot* SlotOf(int32_t id);
    const Slot* SlotOf(int32_t id) const;

    enum class Step { kConsumed, kNeedMore };
    Step TakeBlock();
    Step TakeJiReply();
    bool LengthCoversFields(int32_t id, size_t dataLength) const;
    void DecodeBlock(int32_t id, size_t dataLength);
    void DecodePosition(const uint8_t* data);
    void DecodeDop(const uint8_t* data, size_t dataLength);
    void DecodeChannels(const uint8_t* data);

    CByteFifo fifo_;
    std::array<uint8_t, BinBlock::kMaxBlockSize> block_{};
    size_t blockLength_ = 0;
    std::array<Slot, 11> slots_{};
    PositionMessage position_;
    DopMessage dop_;
    static constexpr int kDopEvery = 4, kChannelsEvery = 6;
    int dopCounter_ = 0;  // arrivals since the last decoded one (0: none yet)
    RawBlockCopy raw93_, raw94_, raw95_;
    RawObservationMessage raw96_;
    std::array<SatInfoRecord, kChannels> channels_{};
    int channelCounter_ = 0;
    std::array<std::string, 7> jiFields_;
    std::vector<int32_t> decoded_;
};
