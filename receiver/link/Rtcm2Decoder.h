// RTCM SC-104 version 2 decoding, far enough to learn the reference station's
// position (message type 3). Bytes arrive in the "6-of-8" form: only bytes
// whose two top bits are 01 carry six data bits, least significant first.
#pragma once
#include <array>
#include <cstdint>

class CRtcm2Decoder {
public:
    // 1 when the byte completed a message.
    int InputByte(uint8_t byte);

    // Set after a type 3 message whose words all passed parity; the caller
    // reads the position and clears the flag.
    bool newPosition = false;
    double x = 0, y = 0, z = 0;  // metres, earth-centred

    int State() const { return state_; }
    int MessageType() const { return type_; }
    int StationId() const { return stationId_; }
    int ZCount() const { return zCount_; }
    int StationHealth() const { return health_; }
    uint32_t ParityErrors() const { return parityErrors_; }
    uint32_t Messages() const { return messages_; }

    // The parity check of one 30-bit word: bits 31 and 30 hold the previous
    // word's last two parity bits, bits 29..6 the data (as sent) and 5..0 parity.
    static bool ParityOk(uint32_t word);
    // The 24 data bits, complemented back when the previous word's last bit was set.
    static uint32_t DataBits(uint32_t word);

private:
    void ShiftBit(uint32_t bit);
    bool TakeWord(uint32_t word);
    void StartMessage(uint32_t word);
    bool CompleteMessage();
    void Decode();

    int state_ = 0;
    uint32_t acc_ = 0;
    int bits_ = 0;
    int goodWords_ = 0;
    int preambles_ = 0;
    int failures_ = 0;
    uint32_t parityErrors_ = 0;
    uint32_t messages_ = 0;
    std::array<uint32_t, 33> words_{};  // two header words and at most 31 data words
    int wordIndex_ = 0;
    int length_ = 0;
    bool inMessage_ = false;
    bool expectPreamble_ = false;
    int lastSequence_ = -1;
    int failedWord_ = -1;
    int type_ = 0, stationId_ = 0, zCount_ = 0, health_ = 0;
    bool completed_ = false;
};
