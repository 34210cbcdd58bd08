// The wireless state kept in the device root, read back into the records the
// device library gets. These files are edited by hand and by the tool, so every
// line is checked before it becomes a record.
#pragma once

#include "devsvc/simcommon/include/OvtSdkWlan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simwireless {

std::string Hex(const void* bytes, size_t count);
// nullopt for odd lengths or non-hex characters, or more than limit bytes.
std::optional<std::vector<uint8_t>> Unhex(std::string_view text, size_t limit);

// A discovered network: key "Network.<SSID in hex>", value
// "<MAC>,<infrastructure>,<authentication>,<encryption>,<signal>,<MHz>".
std::optional<WlanNetworkRecord> ParseNetwork(std::string_view key, std::string_view value);
std::string NetworkValue(const WlanNetworkRecord& r);

// A saved configuration: the record in hex; nullopt unless every field is in bounds.
std::optional<WlanConfigRecord> ParseConfig(std::string_view value);
bool ConfigInBounds(const WlanConfigRecord& r);

// A stored text message: "<status>,<time>,<number in UTF-8>,<text in hex UTF-8>".
struct StoredSms {
    int status = 0;          // 0 unread, 1 read, 2 unsent, 3 sent
    long long time = 0;      // seconds since 1970
    std::string number;      // at most 40 bytes
    std::string text;        // UTF-8, at most 640 bytes
};
std::optional<StoredSms> ParseSms(std::string_view value);
std::string SmsValue(const StoredSms& s);

}  // namespace simwireless
