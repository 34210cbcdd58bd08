#include "shell/app/StatusLineText.h"

#include "platform/base/Format.h"

#include <cmath>

namespace {
constexpr double kWeekSeconds = 604800.0;
constexpr double kHalfWeek = kWeekSeconds / 2;
}  // namespace

std::wstring ResidualText(float residual)
{
    if (residual > 1000.0f)
        return L"999";
    if (residual > 100.0f)
        return FormatW(L"%.0f", static_cast<double>(residual));
    if (residual > 10.0f)
        return FormatW(L"%.1f", static_cast<double>(residual));
    return FormatW(L"%.2f", static_cast<double>(residual));
}

std::wstring SatellitesText(int satsUsed)
{
    return satsUsed >= 1 && satsUsed < 24 ? FormatW(L"%d", satsUsed) : std::wstring(L"0");
}

std::wstring ElapsedText(double startSeconds, unsigned nowSeconds)
{
    if (!(startSeconds > 0))
        return {};
    double diff = static_cast<double>(nowSeconds) - startSeconds;
    // The GPS week turned over while recording. A fraction of a second below the
    // start is the same second (the time comes in whole seconds), not a new week.
    if (diff < -kHalfWeek)
        diff += kWeekSeconds;
    const long long e = static_cast<long long>(std::trunc(diff + 1));
    if (e <= 0)
        return {};
    const long long h = e / 3600;
    const long long m = (e - 3600 * h) / 60;
    const long long s = e - 3600 * h - 60 * m;
    if (h >= 1)
        return FormatW(L"%d:%02d", static_cast<int>(h), static_cast<int>(m));
    if (m >= 1)
        return FormatW(L"%d:%02d", static_cast<int>(m), static_cast<int>(s));
    return FormatW(L"%d", static_cast<int>(s));
}
