/*
 * Formats one solution record as a line of text, encodes it for the wire, then closes it with a
 * checksum taken over the encoded bytes.
 */
#include "shell/live/NavSentence.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"

#include <cmath>
#include <cstdio>

std::string BuildNavSentence(const SolutionRecord& r)
{
    // Whole seconds, truncated: a fix at 59.5 s never prints "60".
    const int seconds = static_cast<int>(std::trunc(r.localSecond));
    const std::wstring body =
        FormatW(L"$NAV,%.3f,%.3f,%.3f,%d,%.3f,%s,%04d-%02d-%02d,%02d:%02d:%02d*", r.north, r.east, r.up, r.satsUsed,
                static_cast<double>(r.residualSigma), r.statusText.Wide().c_str(), r.localYear, r.localMonth, r.localDay,
                r.localHour, r.localMinute, seconds);
    std::string bytes = WideToMb(body);
    unsigned sum = 0;
    // Starts at 1 to skip '$'. The sum must follow the encoding, since one wide character can
    // become two bytes.
    for (size_t i = 1; i < bytes.size() && bytes[i] != '*'; ++i)
        sum ^= static_cast<unsigned char>(bytes[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02X\r\n", sum);
    return bytes + tail;
}
