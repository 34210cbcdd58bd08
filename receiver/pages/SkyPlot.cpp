/*
 * Turns a solution into pixel geometry and paints it. The functions ending in For compute
 * rectangles, rings, discs, labels and bars, and the drawing functions put them on the DC. The
 * frame has to be drawn before the satellites, because it clears the sky area that the discs then
 * cover. Discs and bars share one filter and one colour rule, green with code lock and yellow
 * without.
 */
#include "receiver/pages/SkyPlot.h"

#include "platform/base/Format.h"
#include "platform/gdi/GdiObjects.h"
#include "receiver/pages/SatelliteSlots.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr double kDegree = 3.1415926535897 / 180.0;

bool Plotted(const SatInfoRecord& s) { return s.prn >= 1 && s.prn <= 199 && s.snr >= 0.1; }

// A GDI object selected for the lifetime of the scope.
class Selected {
public:
    Selected(DC& dc, HGDIOBJ object, bool owned) : dc_(dc), object_(object), owned_(owned)
    {
        previous_ = dc.SelectObject(object);
    }
    // The previous object goes back first, since GDI does not delete an object that is still
    // selected in a DC. Stock objects are passed with owned false and are only deselected.
    ~Selected()
    {
        dc_.SelectObject(previous_);
        if (owned_)
            DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    DC& dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_ = 0;
    bool owned_;
};

HFONT SystemFont(int height)
{
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWeight = 300;
    std::wcsncpy(font.lfFaceName, L"system", LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

// The centred square of side 2r in the rectangle.
RECT Square(const RECT& r, int radius)
{
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return RECT{cx - radius, cy - radius, cx + radius, cy + radius};
}

int HalfSide(const RECT& sky, int less)
{
    return std::min(sky.right - sky.left, sky.bottom - sky.top) / 2 - less;
}

} // namespace

SkyPlotRects SkyPlotRectsFor(const RECT& c)
{
    SkyPlotRects r;
    // A client bottom of 444 gives a sky bottom of 264 and bars from 344 to 444. From a bottom of
    // 450 on the sky stops at 270, and past 445 the bars stay at 345 to 445, so a taller window
    // only gains empty space below.
    r.sky = RECT{c.left, c.top + 6, c.right, std::min<LONG>(c.bottom - 180, 270)};
    r.bars = RECT{c.left, c.bottom - 100, c.right, c.bottom};
    if (c.bottom > 445) {
        r.bars.top = 345;
        r.bars.bottom = 445;
    }
    return r;
}

std::vector<SkyRing> SkyRingsFor(int r1, int m)
{
    std::vector<SkyRing> rings;
    // With r1 = 200 a mask of 15 gives a red inset of 6 and a blue one of 66; a mask of 50 gives
    // blue 58 and red 71. A mask of 0 or less, or above 90, has no red ring.
    const auto inset = [&](double factor) { return static_cast<int>(std::trunc(factor * r1)); };
    if (m < 45) {
        if (m > 0)
            rings.push_back({inset(1.0 - std::cos(m * kDegree)), kSkyRed});
        rings.push_back({static_cast<int>(std::trunc(r1 / 3.0)), kSkyBlue});
    } else {
        rings.push_back({inset(1.0 - std::sin(45.0 * kDegree)), kSkyBlue});
        if (m <= 90)
            rings.push_back({inset(1.0 - std::cos(m * kDegree)), kSkyRed});
    }
    return rings;
}

std::vector<SkyDisc> SkyDiscsFor(const SolutionRecord& record, const RECT& sky)
{
    std::vector<SkyDisc> discs;
    const int r2 = HalfSide(sky, 6);
    const RECT square = Square(sky, r2);
    const int cx = square.left + r2, cy = square.top + r2;
    for (int slot = 0; slot < kShownSatelliteSlots; ++slot) {
        const SatInfoRecord& s = record.satellites[static_cast<size_t>(slot)];
        // Only both together exclude a satellite: azimuth 0 at elevation 30, due north, stays.
        if (s.elevation < 1 && s.azimuth < 1)
            continue;
        if (!Plotted(s))
            continue;
        // The zenith is the centre and elevation 0 the rim. With r2 = 100, elevation 45 and
        // azimuth 90 give rho 50, x 50 and y 0, which is right of the centre, where east lies. y
        // is subtracted below because screen rows grow downwards.
        const double rho = (1.0 - s.elevation / 90.0) * r2;
        const int x = static_cast<int>(std::trunc(rho * std::sin(s.azimuth * kDegree)));
        const int y = static_cast<int>(std::trunc(rho * std::cos(s.azimuth * kDegree)));
        // Three pixels of slack keep satellites just below the horizon: with r2 = 100 and azimuth
        // 90, elevation -2 is 102 pixels out and stays, -4 is 104 out and goes.
        if (std::sqrt(double(x) * x + double(y) * y) > r2 + 3)
            continue;
        discs.push_back({POINT{cx + x, cy - y}, s.prn, HasCodeLock(s)});
    }
    return discs;
}

std::vector<SkyBar> SkyBarsFor(const SolutionRecord& record, const RECT& b)
{
    std::vector<SkyBar> bars;
    const int width = (b.right - b.left) / 16;
    int left = 3;
    for (int slot = 0; slot < kShownSatelliteSlots; ++slot) {
        const SatInfoRecord& s = record.satellites[static_cast<size_t>(slot)];
        if (!Plotted(s))
            continue;
        // A ratio of 45 gives 72 pixels, growing up from the bottom. The left edge advances only
        // for a plotted slot, so the others leave no gaps between the bars.
        const int height = static_cast<int>(std::trunc(s.snr * 1.6 + 0.5));
        bars.push_back({RECT{left, b.bottom - height, left + width, b.bottom}, s.prn, HasCodeLock(s)});
        left += width + 3;
    }
    return bars;
}

void DrawSkyFrame(DC& dc, const RECT& sky, int mask, const std::wstring& northText)
{
    {
        // The rectangle is filled with the brush the caller has selected; this wipes the discs of
        // the last drawing.
        Selected noPen(dc, GetStockObject(NULL_PEN), false);
        dc.Rectangle(sky.left, sky.top, sky.right, sky.bottom + 5);
    }
    const int r1 = HalfSide(sky, 4);
    const RECT square = Square(sky, r1);
    // From here on circles must not be filled, or each would cover what lies inside it.
    Selected hollow(dc, GetStockObject(NULL_BRUSH), false);
    {
        Selected blue(dc, CreatePen(PS_SOLID, 1, kSkyBlue), true);
        dc.Ellipse(square.left, square.top, square.right, square.bottom);
    }
    for (const SkyRing& ring : SkyRingsFor(r1, mask)) {
        Selected pen(dc, CreatePen(PS_SOLID, 1, ring.color), true);
        dc.Ellipse(square.left + ring.inset, square.top + ring.inset, square.right - ring.inset,
                   square.bottom - ring.inset);
    }
    Selected blue(dc, CreatePen(PS_SOLID, 1, kSkyBlue), true);
    const int cx = square.left + r1, cy = square.top + r1;
    dc.MoveToEx(square.left, cy);
    dc.LineTo(square.right, cy);
    dc.MoveToEx(cx, square.top);
    dc.LineTo(cx, square.bottom);
    for (int dx : {-1, 1}) {  // the north half is three pixels wide
        dc.MoveToEx(cx + dx, cy);
        dc.LineTo(cx + dx, square.top);
    }
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    RECT box{cx - 16, square.top - 16, cx + 18, square.top + 18};
    dc.DrawText(northText.c_str(), static_cast<int>(northText.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

std::vector<SkyLabel> SkyLabelsFor(DC& dc, const std::vector<SkyDisc>& discs)
{
    constexpr int kRadius = 18;
    std::vector<SkyLabel> labels;
    const auto taken = [&](const RECT& box) {
        return std::any_of(labels.begin(), labels.end(), [&](const SkyLabel& l) {
            return box.left < l.box.right && l.box.left < box.right && box.top < l.box.bottom && l.box.top < box.bottom;
        });
    };
    for (const SkyDisc& d : discs) {
        const std::wstring prn = FormatW(L"%02d", d.prn);
        SIZE size{};
        dc.GetTextExtentPoint32(prn.c_str(), static_cast<int>(prn.size()), &size);
        const int w = size.cx, h = size.cy, x = d.centre.x, y = d.centre.y;
        // Centred in the disc's box moved down by 2; then right of, left of, below and above the disc.
        const POINT corners[] = {{x - kRadius + (2 * kRadius - w) / 2, y - kRadius + 2 + (2 * kRadius - h) / 2},
                                 {x + kRadius + 1, y - h / 2},
                                 {x - kRadius - 1 - w, y - h / 2},
                                 {x - w / 2, y + kRadius + 1},
                                 {x - w / 2, y - kRadius - 1 - h}};
        // The first free place wins, so discs earlier in the list keep theirs. When all five are
        // taken, the disc gets no number.
        for (size_t i = 0; i < std::size(corners); ++i) {
            const RECT box{corners[i].x, corners[i].y, corners[i].x + w, corners[i].y + h};
            if (!taken(box)) {
                labels.push_back({prn, box, i == 0, d.codeLock});
                break;
            }
        }
    }
    return labels;
}

void DrawSkySatellites(DC& dc, const RECT& sky, const SolutionRecord& record)
{
    // The font must be in place before SkyLabelsFor measures the numbers with this DC.
    Selected font(dc, SystemFont(26), true);
    Selected noPen(dc, GetStockObject(NULL_PEN), false);
    const HBRUSH green = CreateSolidBrush(kSkyGreen), yellow = CreateSolidBrush(kSkyYellow);
    const std::vector<SkyDisc> discs = SkyDiscsFor(record, sky);
    for (const SkyDisc& d : discs) {
        // Each brush is taken out again at once, so neither is selected when both are deleted
        // after the loop.
        const HGDIOBJ previous = dc.SelectObject(d.codeLock ? green : yellow);
        dc.Ellipse(d.centre.x - 18, d.centre.y - 18, d.centre.x + 18, d.centre.y + 18);
        dc.SelectObject(previous);
    }
    DeleteObject(green);
    DeleteObject(yellow);
    // The numbers after every disc, so that no disc covers a number.
    dc.SetTextColor(RGB(255, 255, 255));
    for (const SkyLabel& l : SkyLabelsFor(dc, discs)) {
        dc.SetBkMode(l.inDisc ? TRANSPARENT : OPAQUE);
        dc.SetBkColor(l.codeLock ? kSkyGreen : kSkyYellow);
        RECT box = l.box;
        dc.DrawText(l.text.c_str(), static_cast<int>(l.text.size()), &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SetBkMode(TRANSPARENT);
}

void DrawSkyBars(DC& dc, const RECT& bars, const SolutionRecord& record)
{
    // Old bars go first: a shorter bar would not cover the taller one before it.
    dc.FillSolidRect(&bars, RGB(255, 255, 255));
    Selected font(dc, SystemFont(24), true);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kDarkRed);
    for (const SkyBar& bar : SkyBarsFor(record, bars)) {
        dc.FillSolidRect(&bar.rect, bar.codeLock ? kSkyGreen : kSkyYellow);
        const std::wstring prn = FormatW(L"%02d", bar.prn);
        dc.TextOut(bar.rect.left, bar.rect.top, prn.c_str(), static_cast<int>(prn.size()));
    }
}
