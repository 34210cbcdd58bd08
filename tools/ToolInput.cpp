/*
 * Turns typed text into numbers for the entry screens. ReadDmsText builds on ReadNumberText, and
 * both write their output only on success, so a caller's value survives a refusal.
 */
#include "tools/ToolInput.h"

#include "platform/base/StringUtil.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

bool ReadNumberText(const std::wstring& text, double& value)
{
    const std::wstring t = Trimmed(text);
    if (t.empty())
        return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v))
        return false;
    // wcstod takes "inf", "nan" and hexadecimal forms; a surveyor types none of them.
    for (wchar_t c : t)
        if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'))
            return false;
    value = v;
    return true;
}

bool ReadDmsText(const std::wstring& text, double limit, double& degrees)
{
    double packed = 0;
    if (!ReadNumberText(text, packed))
        return false;
    // The sign is set aside so that -12.3045 splits as 12.3045 does: 12 degrees, 30 minutes, 45
    // seconds, giving -12.5125.
    const bool negative = Trimmed(text).front() == L'-';
    const double a = std::fabs(packed);
    const double d = std::floor(a + 1e-12);
    const double minutesAndSeconds = (a - d) * 100;
    // Rounding can leave whole minutes a hair low, such as 29.9999999999; the addition keeps floor
    // from giving 29.
    const double m = std::floor(minutesAndSeconds + 1e-9);
    const double s = (minutesAndSeconds - m) * 100;
    if (m >= 60 || s >= 60 - 1e-9)
        return false;
    const double value = d + m / 60 + s / 3600;
    if (value > limit)
        return false;
    degrees = negative ? -value : value;
    return true;
}
