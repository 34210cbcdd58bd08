/*
 * Converts networks, WLAN configurations and stored messages between their text form and records.
 * The parsers cut a value with Split or decode it with Unhex, check the pieces and give nullopt at
 * the first bad one, so a caller gets a whole record or none. The writers check nothing
 * themselves, which is why SetWlanNetwork runs its text through ParseNetwork before storing it. No
 * state is kept between calls.
 */
#include "WirelessRecords.h"

#include <charconv>
#include <cstring>

namespace simwireless {

namespace {

// The last part takes whatever is left, separators included: "a,b,c" with maxParts 2 gives "a" and
// "b,c". A surplus comma in a value thus lands in its last field, where the number or hex check
// refuses it. The views point into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char sep, size_t maxParts)
{
    std::vector<std::string_view> out;
    while (out.size() + 1 < maxParts) {
        const size_t at = text.find(sep);
        if (at == std::string_view::npos)
            break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

// The whole of s must be the number: "12x", " 12" and "+12" fail, and so does one too large for
// long long. v may already be overwritten when the result is false.
bool Int(std::string_view s, long long lo, long long hi, long long& v)
{
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && v >= lo && v <= hi;
}

template <size_t N>
bool Terminated(const char16_t (&field)[N])
{
    for (char16_t c : field)
        if (c == 0)
            return true;
    return false;
}

}  // namespace

std::string Hex(const void* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; i++) {
        const auto b = static_cast<const uint8_t*>(bytes)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The length is checked before decoding, so limit also caps the memory used: 32 allows 64 digits.
// Empty text gives an empty vector, not nullopt, so callers that need a byte must test for it.
std::optional<std::vector<uint8_t>> Unhex(std::string_view text, size_t limit)
{
    if (text.size() % 2 || text.size() / 2 > limit)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::optional<WlanNetworkRecord> ParseNetwork(std::string_view key, std::string_view value)
{
    if (key.substr(0, 8) != "Network.")
        return std::nullopt;
    // The prefix test proves that the key has at least 8 characters; substr(8) would throw on a
    // shorter one.
    const auto ssid = Unhex(key.substr(8), 32);
    const auto f = Split(value, ',', 6);
    if (!ssid || ssid->empty() || f.size() != 6 || f[0].size() > 17)
        return std::nullopt;
    WlanNetworkRecord r{};
    r.ssidLength = static_cast<uint32_t>(ssid->size());
    std::memcpy(r.ssid, ssid->data(), ssid->size());
    // Only the characters are checked, not their grouping, and an empty address passes. r starts
    // zeroed, so the text stays terminated.
    for (size_t i = 0; i < f[0].size(); i++) {
        const char c = f[0][i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == ':'))
            return std::nullopt;
        r.mac[i] = static_cast<char16_t>(c);
    }
    long long v[5];
    // Limits for fields 1 to 5 in the order of the value; a signal of -70 passes, 5 does not.
    const long long lo[5] = {0, 0, 0, -120, 0}, hi[5] = {1, 5, 3, 0, 100000};
    for (int i = 0; i < 5; i++)
        if (!Int(f[static_cast<size_t>(i) + 1], lo[i], hi[i], v[i]))
            return std::nullopt;
    r.infrastructure = static_cast<int32_t>(v[0]);
    r.authentication = static_cast<int32_t>(v[1]);
    r.encryption = static_cast<int32_t>(v[2]);
    r.signalStrength = static_cast<int32_t>(v[3]);
    r.channelFrequency = static_cast<int32_t>(v[4]);
    return r;
}

std::string NetworkValue(const WlanNetworkRecord& r)
{
    std::string mac;
    for (size_t i = 0; i < 18 && r.mac[i]; i++)
        mac += static_cast<char>(r.mac[i] & 0x7F);
    return mac + "," + std::to_string(r.infrastructure) + "," + std::to_string(r.authentication) + "," +
           std::to_string(r.encryption) + "," + std::to_string(r.signalStrength) + "," +
           std::to_string(r.channelFrequency);
}

// Applied both before saving and after loading, so the two sides cannot drift apart.
// wlan_ConfigSave relies on the ssidLength check before it reads that many bytes of ssid.
bool ConfigInBounds(const WlanConfigRecord& r)
{
    if (r.ssidLength < 1 || r.ssidLength > 32 || r.userNameLength > 120 || r.userPasswordLength > 120)
        return false;
    if (r.encryption < 0 || r.encryption > 3 || r.authentication < 0 || r.authentication > 5 || r.eap < 0 ||
        r.eap > 2 || r.infrastructure < 0 || r.infrastructure > 1 || r.wepKeyIndex < 1 || r.wepKeyIndex > 4)
        return false;
    for (int32_t l : r.wepKeyLength)
        if (l < 0 || l > 2)
            return false;
    if (!Terminated(r.psk))
        return false;
    for (const auto& k : r.wepKey)
        if (!Terminated(k))
            return false;
    return true;
}

std::optional<WlanConfigRecord> ParseConfig(std::string_view value)
{
    const auto bytes = Unhex(value, sizeof(WlanConfigRecord));
    // The value is a byte image of the struct. If WlanConfigRecord changes size, configurations
    // stored earlier are refused here; fields swapped at the same size would be misread.
    if (!bytes || bytes->size() != sizeof(WlanConfigRecord))
        return std::nullopt;
    WlanConfigRecord r;
    std::memcpy(&r, bytes->data(), sizeof r);
    if (!ConfigInBounds(r))
        return std::nullopt;
    return r;
}

std::optional<StoredSms> ParseSms(std::string_view value)
{
    const auto f = Split(value, ',', 4);
    long long status = 0, time = 0;
    // The permitted characters exclude the comma, so a number cannot shift the fields after it.
    if (f.size() != 4 || !Int(f[0], 0, 3, status) || !Int(f[1], 0, 253402300799LL, time) || f[2].empty() ||
        f[2].size() > 40 || f[2].find_first_not_of("+0123456789*#") != std::string_view::npos)
        return std::nullopt;
    const auto text = Unhex(f[3], 640);
    if (!text)
        return std::nullopt;
    StoredSms s;
    s.status = static_cast<int>(status);
    s.time = time;
    s.number.assign(f[2]);
    s.text.assign(text->begin(), text->end());
    return s;
}

// Status 1, time 100, number "+123" and text "Hi" give "1,100,+123,4869". Hex keeps commas and
// line breaks in the text from breaking the format.
std::string SmsValue(const StoredSms& s)
{
    return std::to_string(s.status) + "," + std::to_string(s.time) + "," + s.number + "," + Hex(s.text.data(), s.text.size());
}

}  // namespace simwireless
