// The wireless state lines the simulated device reads back (networks in range,
// saved configurations, stored text messages) and the device library's reading
// of the records filled from them: nothing accepted may break a field's bounds,
// and what is accepted writes back to the same line.
#include "devsvc/simcommon/WirelessRecords.h"
#include "devsvc/wlan/Records.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include "tests/FuzzBounds.h"

using namespace simwireless;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 0) {
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            return 0;
        if (auto r = ParseNetwork(text.substr(0, eq), text.substr(eq + 1))) {
            if (r->ssidLength < 1 || r->ssidLength > 32 || r->mac[17] != 0)
                std::abort();
            if (auto again = ParseNetwork("Network." + Hex(r->ssid, r->ssidLength), NetworkValue(*r));
                !again || std::memcmp(&*again, &*r, sizeof *r) != 0)
                std::abort();
        }
    } else if (mode == 1) {
        if (auto r = ParseConfig(text)) {
            if (!ConfigInBounds(*r) || wlanrecords::Ssid(r->ssidLength, r->ssid).size() > 32 ||
                wlanrecords::Bytes(r->userNameLength, r->userName).size() > 120)
                std::abort();
        }
    } else if (mode == 2) {
        if (auto s = ParseSms(text)) {
            if (s->number.empty() || s->number.size() > 40 || s->text.size() > 640)
                std::abort();
            auto again = ParseSms(SmsValue(*s));
            if (!again || again->text != s->text || again->number != s->number || again->time != s->time)
                std::abort();
        }
    } else {
        // Raw records as the library might fill them: reads stay inside the fields.
        WlanNetworkRecord n{};
        std::memcpy(&n, text.data(), std::min(text.size(), sizeof n));
        if (wlanrecords::Ssid(n.ssidLength, n.ssid).size() > 32 || wlanrecords::Mac(n.mac).size() > 18)
            std::abort();
    }
    return 0;
}
