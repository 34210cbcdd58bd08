/*
 * Wraps a CompassRose in a static control, giving it the cardinal letters once at construction and
 * passing it values and paint calls.
 */
#include "shell/controls/Compass.h"

#include "platform/base/Resources.h"

namespace {
// The cardinal letters at 0, 90, 180 and 270 screen degrees: east, south, west, north.
constexpr UINT kStrFirstCardinal = 530;

std::array<std::wstring, 4> CardinalLetters() {
    static const wchar_t* const english[] = {L"E", L"S", L"W", L"N"};
    std::array<std::wstring, 4> letters;
    // String 532, for example, is the west letter and falls back to "W".
    for (UINT i = 0; i < 4; ++i) letters[i] = LoadStringOr(kStrFirstCardinal + i, english[i]);
    return letters;
}
}  // namespace

CCompass::CCompass() : rose_(CardinalLetters()) {}

void CCompass::SetValue(double value) {
    rose_.SetValue(value);
    Invalidate(FALSE);
}

void CCompass::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    rose_.Paint(*dc, client);
}
