// The voice and phonebook calls' failures: the request status's text, else the
// result code's, thrown as std::runtime_error.
#pragma once

#include "OvtSdkCommon.h"

#include <stdexcept>
#include <string>

namespace wwanstatus {

inline void Check(WwanRequestStatus status, uint32_t result)
{
    wchar_t text[257] = {};
    if (status != 0)
        WWANRequestStatusToString(static_cast<uint32_t>(status), text, 257);
    else if (result != 0)
        WWANResultCodeToString(result, text, 257);
    text[256] = 0;
    if (!text[0])
        return;
    std::string narrow;
    for (const wchar_t* p = text; *p; p++)
        narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
    throw std::runtime_error(narrow);
}

}  // namespace wwanstatus
