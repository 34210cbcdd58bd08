/*
 * Translates channel status words to display texts.
 */
#include "receiver/SatInfoRecord.h"

std::wstring SatStatusBitText(int32_t bit)
{
    // Takes exactly one bit: a combination such as 3 gives an empty text.
    switch (bit) {
    case kSatCodeLock: return L"Code lock.";
    case kSatCarrierLock: return L"Carrier lock.";
    case kSatBitLock: return L"Bit lock.";
    case kSatFrameSync: return L"Frame sync.";
    case kSatFrameSyncNewEpoch: return L"Frame sync and new epoch.";
    case kSatChannelReset: return L"Channel reset.";
    case kSatPhaseLock: return L"Phase lock.";
    default: return {};
    }
}

std::vector<std::wstring> SatStatusTexts(int32_t status)
{
    std::vector<std::wstring> texts;
    // Stops at 64, so higher bits are ignored; status 5 gives "Code lock." and "Bit lock.".
    for (int32_t bit = 1; bit <= kSatPhaseLock; bit <<= 1)
        if (status & bit) texts.push_back(SatStatusBitText(bit));
    return texts;
}
