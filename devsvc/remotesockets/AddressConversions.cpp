// Dotted-quad text to and from addresses, and byte-order swaps.
#include "devsvc/remotesockets/RemoteSocketsInternal.h"

#include <cstdio>
#include <cstring>

namespace OrvelVantrik::RemoteSockets {
using namespace detail;

namespace {

uint32_t NetToHost32(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

int inet_aton(const char* text, in_addr* addr)
{
    RequireEnabled();
    if (!text)
        return 0;
    uint8_t parts[4];
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        int digits = 0, value = 0;
        // Takes up to four digits so that a fourth is seen and refused below: "1234" ends with
        // digits at 4. The limit also keeps value at 9999 or less, so it cannot overflow.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + (*p - '0');
            digits++;
            p++;
        }
        if (digits < 1 || digits > 3 || value > 255)
            return 0;
        parts[i] = static_cast<uint8_t>(value);
        if (i < 3) {
            if (*p != '.')
                return 0;
            p++;
        }
    }
    if (*p != '\0')
        return 0;
    // A null addr is allowed; the text is then just checked.
    if (addr)
        std::memcpy(&addr->s_addr, parts, 4);
    return 1;
}

uint32_t inet_addr(const char* text)
{
    RequireEnabled();
    in_addr a{};
    if (!text || std::strcmp(text, "255.255.255.255") == 0 || !inet_aton(text, &a))
        return kInaddrNone;
    return a.s_addr;
}

char* inet_ntoa(in_addr addr)
{
    RequireEnabled();
    // Holds the longest text, 15 characters and the zero. Later calls from any thread overwrite
    // it, so callers must copy what they want to keep.
    static char text[16];
    const auto* b = reinterpret_cast<const uint8_t*>(&addr.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// The parentheses round the name stop a function-like macro of the same name from expanding here.
uint16_t(htons)(uint16_t v)
{
    RequireEnabled();
    // 0x1234 becomes 0x123400 | 0x12, and the cast keeps 0x3412.
    return static_cast<uint16_t>(v << 8 | v >> 8);
}
uint16_t(ntohs)(uint16_t v) { return (htons)(v); }
uint32_t(htonl)(uint32_t v)
{
    RequireEnabled();
    return NetToHost32(v);
}
uint32_t(ntohl)(uint32_t v) { return (htonl)(v); }

}  // namespace OrvelVantrik::RemoteSockets
