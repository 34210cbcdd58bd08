/*
 * Converts between date or time texts and numeric fields, and computes the on-screen direction
 * between two points. The functions are independent of each other and keep no state.
 */
#include "shell/helpers/DateTimeText.h"

#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/StringUtil.h"

namespace {

std::wstring Field(std::wstring_view text, int index, wchar_t sep) {
    std::wstring out;
    ExtractSubString(out, text, index, sep);
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The third letter settles every month but two pairs: 'n' is Jan or Jun by the second letter, 'r'
// is Mar or Apr by the first. The text needs at least three characters.
int MonthFromName(std::string_view t) {
    switch (t[2]) {
        case 'b': return 2;
        case 'c': return 12;
        case 'g': return 8;
        case 'l': return 7;
        case 'n': return t[1] == 'a' ? 1 : 6;
        case 'p': return 9;
        case 'r': return t[0] == 'M' ? 3 : 4;
        case 't': return 10;
        case 'v': return 11;
        case 'y': return 5;
        default: return 1;
    }
}

}  // namespace

bool ParseDateTime(std::wstring text, DateRecord& date, HmsRecord& time) {
    date.year = _wtoi(Field(text, 0, L'-').c_str());
    date.month = _wtoi(Field(text, 1, L'-').c_str());
    // For "2010-12-20 08:30:05" this field is "20 08:30:05"; the conversion stops at the space and
    // gives 20.
    date.day = _wtoi(Field(text, 2, L'-').c_str());
    const std::wstring clock = Field(text, 1, L' ');
    time.hours = _wtoi(Field(clock, 0, L':').c_str());
    time.minutes = _wtoi(Field(clock, 1, L':').c_str());
    time.seconds = _wtof(Field(clock, 2, L':').c_str());
    return true;
}

std::wstring FormatBuildDate(std::string_view t) {
    if (t.size() < 11) return L"";
    // The layout is fixed: month name at 0, day at 4 and 5, year at 7 to 10. A one-digit day has a
    // space at 4, which counts as zero tens.
    for (size_t i = 7; i < 11; ++i)
        if (!IsDigit(t[i])) return L"";
    if (!IsDigit(t[5]) || !(IsDigit(t[4]) || t[4] == ' ')) return L"";
    const int year = (t[7] - '0') * 1000 + (t[8] - '0') * 100 + (t[9] - '0') * 10 + (t[10] - '0');
    const int day = (t[4] == ' ' ? 0 : t[4] - '0') * 10 + (t[5] - '0');
    return FormatW(L"%d-%d-%d", year, MonthFromName(t), day);
}

// 3725 gives 1 hour, leaving 125, hence 2 minutes and 5 seconds. Division truncates toward zero,
// so a negative input gives fields that are negative or zero.
HmsRecord SecondsToHms(int32_t s) {
    HmsRecord r;
    r.hours = s / 3600;
    int32_t rest = s - 3600 * r.hours;
    if (rest > 3600) {
        ++r.hours;
        rest -= 3600;
    }
    r.minutes = rest / 60;
    int32_t secs = rest - 60 * r.minutes;
    if (secs > 60) {
        secs -= 60;
        if (++r.minutes >= 60) {
            r.minutes -= 60;
            ++r.hours;
        }
    }
    r.seconds = secs;
    return r;
}

double ScreenBearing(int x0, int y0, int x1, int y1) {
    // atan2 spans -180 to 180, so the result runs from 90 to 450 before the wrap. Up and left by
    // equal steps gives -135, then 405, then 45. Straight up gives exactly 360, which the
    // tolerance leaves as it is.
    double angle = 270.0 - std::atan2(static_cast<double>(y1 - y0), static_cast<double>(x1 - x0)) * 57.29577951308402;
    if (angle - 360.0 > 0.000001) angle -= 360.0;
    return angle;
}
