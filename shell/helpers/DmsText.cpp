/*
 * Turns decimal degrees into degree, minute and second texts. Each formatter clamps the decimals,
 * has SplitDms break up the absolute value, joins the parts in its own layout and puts the minus
 * sign back in front. Rounding and carrying happen only in SplitDms, so the layouts agree on the
 * digits for the same angle and decimals.
 */
#include "shell/helpers/DmsText.h"

#include <cmath>
#include <cstdlib>

#include "platform/base/Resources.h"
#include "shell/helpers/FixedText.h"

using pelagor::shell::AsciiToWide;
using pelagor::shell::FixedZeroPadded;

namespace {

struct DmsParts {
    bool negative = false;
    double degrees = 0;  // whole; a double, since no integer type holds every angle a file can carry
    int minutes = 0;
    std::string seconds;  // already rounded to the requested decimals
};

int ClampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > 15 ? 15 : decimals); }

// 59 minutes roll over to 0 and add a degree. The degrees are not wrapped at 360.
void CarryMinute(DmsParts& p) {
    if (++p.minutes >= 60) {
        p.minutes = 0;
        ++p.degrees;
    }
}

// Splits the angle, then rounds the seconds to their printed form and carries a
// rounded 60 into the minutes, so no text ever shows 60 seconds or 60 minutes.
DmsParts SplitDms(double degrees, int decimals) {
    DmsParts p;
    // NaN and infinities are shown as zero, since floor and the integer cast below need a finite
    // value.
    if (!std::isfinite(degrees)) degrees = 0.0;
    p.negative = degrees < 0;
    const double a = std::fabs(degrees);
    const double whole = std::floor(a);
    p.degrees = whole;
    const double minutes = 60.0 * (a - whole);
    p.minutes = static_cast<int>(minutes);
    double seconds = 60.0 * (minutes - p.minutes);
    // Binary fractions can leave a whole minute just short, such as 29 minutes 59.999999 seconds;
    // this makes it 30 minutes 0 seconds.
    if (std::fabs(seconds - 60.0) < 0.0001) {
        seconds = 0.0;
        CarryMinute(p);
    }
    const int width = decimals + 3;
    p.seconds = FixedZeroPadded(seconds, width, decimals);
    // Rounding can still reach 60: 59.97 with one decimal prints as "60.0", which becomes "00.0"
    // with the minute carried. The printed text is tested because the unrounded value is below 60.
    if (std::strtod(p.seconds.c_str(), nullptr) >= 60.0) {
        p.seconds = FixedZeroPadded(0.0, width, decimals);
        CarryMinute(p);
    }
    return p;
}

// Holds for 0 to 99 only; a larger value would give a character that is no digit.
std::string TwoDigits(int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

std::string DegreesText(double d, int minWidth) { return FixedZeroPadded(d, minWidth, 0); }

}  // namespace

std::wstring FormatDmsWithSigns(double degrees, int decimals, const std::wstring& degreeSign,
                                const std::wstring& minuteSign, const std::wstring& secondSign) {
    const DmsParts p = SplitDms(degrees, ClampDecimals(decimals));
    // Degrees are padded to three digits here, so 5 shows as "005"; the compact and packed forms
    // do not pad them.
    std::wstring text = AsciiToWide(DegreesText(p.degrees, 3)) + degreeSign + AsciiToWide(TwoDigits(p.minutes)) +
                        minuteSign + AsciiToWide(p.seconds) + secondSign;
    return p.negative ? L"-" + text : text;
}

std::wstring FormatDmsCompact(double degrees, wchar_t separator, int decimals) {
    const DmsParts p = SplitDms(degrees, ClampDecimals(decimals));
    std::wstring text = AsciiToWide(DegreesText(p.degrees, 1)) + separator + AsciiToWide(TwoDigits(p.minutes)) +
                        separator + AsciiToWide(p.seconds);
    return p.negative ? L"-" + text : text;
}

std::wstring FormatDmsPacked(double degrees, int decimals) {
    const DmsParts p = SplitDms(degrees, ClampDecimals(decimals));
    std::string digits;
    // The seconds lose their decimal point, leaving the one after the degrees as the only point in
    // the text.
    for (char c : p.seconds)
        if (c != '.') digits += c;
    std::wstring text = AsciiToWide(DegreesText(p.degrees, 1) + "." + TwoDigits(p.minutes) + digits);
    return p.negative ? L"-" + text : text;
}

std::wstring FormatDms(double degrees, int style, int decimals) {
    if (style == 0) return FormatDmsPacked(degrees, decimals);
    // A resource set without the signs still gives a readable text.
    auto sign = [](UINT id, const wchar_t* fallback) {
        std::wstring text = LoadStringW(id);
        return text.empty() ? std::wstring(fallback) : text;
    };
    return FormatDmsWithSigns(degrees, decimals, sign(kIdsDegreeSign, L"d"), sign(kIdsMinuteSign, L"m"),
                              sign(kIdsSecondSign, L"s"));
}
