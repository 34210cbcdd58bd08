// Reading the wireless LAN records the common library fills: a length or text
// never reaches past its field, whatever the library wrote.
#pragma once

#include "devsvc/simcommon/include/OvtSdkText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wlanrecords {

inline std::vector<char> Ssid(uint32_t length, const uint8_t (&field)[32])
{
    const uint32_t n = std::min<uint32_t>(length, 32);
    return std::vector<char>(field, field + n);
}

inline std::vector<char> Bytes(uint32_t length, const uint8_t (&field)[120])
{
    const uint32_t n = std::min<uint32_t>(length, 120);
    return std::vector<char>(field, field + n);
}

// The MAC text: 18 characters at most, up to the first zero.
inline std::wstring Mac(const char16_t (&field)[18]) { return ovtsdktext::FromField(field); }

}  // namespace wlanrecords
