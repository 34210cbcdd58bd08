/*
 * Extracts RTCM 2 messages from a byte stream and reports the reference position of type 3.
 * InputByte feeds six bits per byte into a shift register, ShiftBit finds the 30-bit word boundary
 * by parity, and TakeWord runs the states: 0 hunts, 1 confirms word sync, 2 waits for a preamble,
 * 3 and 4 collect messages. A complete message goes through CompleteMessage to Decode. All state
 * persists between calls, so bytes must arrive in stream order.
 */
#include "receiver/link/Rtcm2Decoder.h"

#include <bit>
#include <cstddef>
#include <initializer_list>

namespace {
// The GPS navigation-message parity equations: for each parity bit, the data
// bits (1..24) and the previous word's bit (29 or 30) that enter it.
constexpr uint32_t Mask(int previousBit, std::initializer_list<int> dataBits) {
    // Register layout: bits 31 and 30 hold the previous word's last two bits, data bit 1 sits at
    // bit 29 and data bit 24 at bit 6, and parity fills bits 5 to 0.
    uint32_t m = previousBit == 29 ? 1u << 31 : 1u << 30;
    for (int d : dataBits) m |= 1u << (30 - d);
    return m;
}
// The order counts: ParityOk shifts each result left, so the first row ends up as parity bit 5 and
// the last as bit 0.
constexpr uint32_t kParityMasks[6] = {
    Mask(29, {1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23}),
    Mask(30, {2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24}),
    Mask(29, {1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22}),
    Mask(30, {2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23}),
    Mask(30, {1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24}),
    Mask(29, {3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24}),
};

// Reverses six bits, so 000001 becomes 100000.
constexpr std::array<uint8_t, 64> MakeReverse() {
    std::array<uint8_t, 64> t{};
    for (int v = 0; v < 64; ++v) {
        int r = 0;
        for (int b = 0; b < 6; ++b)
            if (v & (1 << b)) r |= 1 << (5 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 64> kReverse6 = MakeReverse();

constexpr uint32_t kPreamble = 0x66;
constexpr int kWordSyncWords = 6;
constexpr int kFramePreambles = 3;
// Counts failures in a row; a good word resets the count.
constexpr int kMaxFailures = 10;
}  // namespace

// Returns the 24 data bits with the first at the top, undoing the inversion applied when the
// previous word ended in 1.
uint32_t CRtcm2Decoder::DataBits(uint32_t word) {
    uint32_t data = (word >> 6) & 0xFFFFFF;
    return (word & (1u << 30)) ? data ^ 0xFFFFFF : data;
}

bool CRtcm2Decoder::ParityOk(uint32_t word) {
    // Parity is computed over the true data: when D30* is set the data bits
    // were sent complemented.
    uint32_t w = word;
    // Flips only the data bits; the previous word's bits and the parity stay as received.
    if (w & (1u << 30)) w ^= 0x3FFFFFC0;
    uint32_t parity = 0;
    // The lowest bit of the population count is the XOR of the selected bits.
    for (int i = 0; i < 6; ++i) parity = (parity << 1) | (std::popcount(w & kParityMasks[i]) & 1u);
    return parity == (word & 0x3F);
}

int CRtcm2Decoder::InputByte(uint8_t byte) {
    // Bytes whose top two bits are not 01 carry no data. They are skipped without disturbing the
    // sync, so line ends between data bytes do no harm.
    if ((byte & 0xC0) != 0x40) return 0;
    completed_ = false;
    const uint32_t bits = kReverse6[byte & 0x3F];
    // Each byte carries its earliest bit lowest, so the reversed value is shifted in from the top:
    // for 0x41 the 1 goes first.
    for (int i = 5; i >= 0; --i) ShiftBit((bits >> i) & 1u);
    return completed_ ? 1 : 0;
}

void CRtcm2Decoder::ShiftBit(uint32_t bit) {
    // The register is not cleared between words: besides the 30 current bits it must still hold
    // the last two of the word before, which the parity needs.
    acc_ = (acc_ << 1) | bit;
    if (state_ == 0) {
        // Hunt bit by bit for a word with good parity.
        if (ParityOk(acc_)) {
            state_ = 1;
            goodWords_ = 1;
            // Fixes the word boundary here; from now on a word is checked every 30 bits.
            bits_ = 0;
        }
        return;
    }
    if (++bits_ < 30) return;
    bits_ = 0;
    TakeWord(acc_);
}

bool CRtcm2Decoder::TakeWord(uint32_t word) {
    const bool good = ParityOk(word);
    const bool preamble = good && (DataBits(word) >> 16) == kPreamble;
    if (!good) ++parityErrors_;

    switch (state_) {
        case 1:
            if (good) {
                // Six parity bits also match random data about once in 64 tries, so one good word
                // is not trusted. Good words count up and bad ones down; the sixth, or a preamble
                // sooner, confirms the sync, and zero returns to the hunt.
                if (++goodWords_ >= kWordSyncWords || preamble) {
                    state_ = preamble ? 3 : 2;
                    failures_ = 0;
                    if (preamble) {
                        preambles_ = 1;
                        StartMessage(word);
                    }
                }
            } else if (--goodWords_ < 1) {
                state_ = 0;
            }
            return good;
        case 2:
            if (!good) {
                if (++failures_ >= kMaxFailures) state_ = 0;
                return false;
            }
            failures_ = 0;
            if (preamble) {
                state_ = 3;
                preambles_ = 1;
                StartMessage(word);
            }
            return true;
        default:
            break;
    }

    // States 3 and 4: collecting messages.
    if (!good) {
        if (++failures_ >= kMaxFailures) {
            state_ = 0;
            inMessage_ = false;
            return false;
        }
    } else {
        failures_ = 0;
    }
    if (!inMessage_) {
        if (preamble) {
            // The word that moved to state 3 was the first preamble, so the second following
            // message start moves to state 4.
            if (state_ == 3 && ++preambles_ >= kFramePreambles) state_ = 4;
            StartMessage(word);
        } else if (expectPreamble_) {
            state_ = 2;  // lost frame sync: wait for the next preamble
            expectPreamble_ = false;
        }
        return good;
    }
    // Keeps the index of the first bad word. Collection goes on regardless, so the word count
    // still leads to the next preamble.
    if (!good && failedWord_ < 0) failedWord_ = wordIndex_;
    words_[static_cast<std::size_t>(wordIndex_++)] = word;
    if (wordIndex_ == 2) {
        if (!good) {  // no usable length: give the message up
            inMessage_ = false;
            state_ = 2;
            return false;
        }
        const uint32_t data = DataBits(word);
        const int sequence = static_cast<int>((data >> 8) & 0x7);
        // Five bits, so at most 31 words follow the two header words and words_ must hold 33.
        length_ = static_cast<int>((data >> 3) & 0x1F);
        // The sequence number wraps at 8, so 0 follows 7. A negative last value means nothing to
        // compare with yet.
        const bool inOrder = lastSequence_ < 0 || sequence == ((lastSequence_ + 1) & 7);
        // Stored even when out of order, so that after a gap the next consecutive message is
        // accepted.
        lastSequence_ = sequence;
        if (!inOrder) {
            inMessage_ = false;
            state_ = 2;
            return good;
        }
    }
    // A length of 0 completes the message at its second header word.
    if (wordIndex_ >= 2 && wordIndex_ == length_ + 2) CompleteMessage();
    return good;
}

void CRtcm2Decoder::StartMessage(uint32_t word) {
    inMessage_ = true;
    expectPreamble_ = false;
    wordIndex_ = 0;
    length_ = 0;
    failedWord_ = -1;
    words_[static_cast<std::size_t>(wordIndex_++)] = word;
}

bool CRtcm2Decoder::CompleteMessage() {
    inMessage_ = false;
    expectPreamble_ = true;
    Decode();
    ++messages_;
    completed_ = true;
    return true;
}

// Both header words have passed parity by the time a message gets here, so the header fields are
// set even when failedWord_ marks a later word.
void CRtcm2Decoder::Decode() {
    const uint32_t w1 = DataBits(words_[0]);
    const uint32_t w2 = DataBits(words_[1]);
    type_ = static_cast<int>((w1 >> 10) & 0x3F);
    stationId_ = static_cast<int>(w1 & 0x3FF);
    zCount_ = static_cast<int>(w2 >> 11);
    health_ = static_cast<int>(w2 & 0x7);
    // A position from a message with a failed word would be garbage (at
    // worst 0,0,0, the earth's centre); it is dropped, not reported.
    if (type_ != 3 || length_ < 4 || failedWord_ >= 0) return;
    // Three signed 32-bit coordinates lie across four 24-bit words, split 24+8, 16+16 and 8+24
    // bits. They count centimetres: 123456789 becomes 1234567.89 m.
    const uint32_t a = DataBits(words_[2]), b = DataBits(words_[3]), c = DataBits(words_[4]), d = DataBits(words_[5]);
    const int32_t ix = static_cast<int32_t>((a << 8) | (b >> 16));
    const int32_t iy = static_cast<int32_t>(((b & 0xFFFF) << 16) | (c >> 8));
    const int32_t iz = static_cast<int32_t>(((c & 0xFF) << 24) | d);
    x = ix * 0.01;
    y = iy * 0.01;
    z = iz * 0.01;
    newPosition = true;
}
