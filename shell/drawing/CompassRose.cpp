/*
 * Paints a compass in two layers: the dial goes into a background bitmap that is kept between
 * paints, and its picture is copied into a BufferDC, where the needle is drawn on top. Drawing the
 * dial also computes the centre, diameter and tick unit that the needle and PointAt read, so the
 * dial has to come first. Angles are in degrees and run clockwise; the dial counts them from the
 * right, the needle from the top.
 */
#include "shell/drawing/CompassRose.h"

#include "platform/gdi/SysColors.h"
#include "shell/drawing/BufferDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Selects a new GDI object for the life of the scope and deletes it afterwards.
class Selected {
public:
    // Scopes may nest: they unwind in reverse order, so each one puts back the object that was
    // selected when it began.
    Selected(DC& dc, HGDIOBJ object) : dc_(dc), object_(object), old_(dc.SelectObject(object)) {}
    ~Selected()
    {
        // The old object goes back first, because GDI cannot free a pen or brush that is still
        // selected into a DC.
        dc_.SelectObject(old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    DC& dc_;
    HGDIOBJ object_, old_;
};

} // namespace

CompassRose::CompassRose(std::array<std::wstring, 4> letters)
    : letters_(std::move(letters)), needleShadow_(GetSysColor(COLOR_BTNSHADOW))
{
}

CompassRose::~CompassRose() { ReleaseBackground(); }

void CompassRose::ReleaseBackground()
{
    if (background_) {
        // The bitmap has to leave the DC before it can be deleted. The handles are zeroed below,
        // so a second call does nothing.
        DcFromHandle(background_)->SelectObject(replacedBitmap_);
        DeleteDC(background_);
        DeleteObject(backgroundBitmap_);
    }
    background_ = 0;
    backgroundBitmap_ = 0;
}

void CompassRose::EnsureBackground(DC& target, int width, int height)
{
    // Made on the first paint; made again only if the control changed size.
    if (background_ && width == backgroundWidth_ && height == backgroundHeight_)
        return;
    ReleaseBackground();
    background_ = CreateCompatibleDC(target.handle);
    // Made from the target and not from the new memory DC, which starts out with a monochrome
    // bitmap and would yield another one without colours.
    backgroundBitmap_ = CreateCompatibleBitmap(target.handle, width, height);
    replacedBitmap_ = DcFromHandle(background_)->SelectObject(backgroundBitmap_);
    backgroundWidth_ = width;
    backgroundHeight_ = height;
}

POINT CompassRose::PointAt(double degrees, double radius) const
{
    const double t = degrees * kDegree;
    // Screen y grows downwards, so adding the sine turns clockwise. From centre (120, 100) with
    // radius 85.3, 90 degrees gives (120, 185).
    return POINT{static_cast<LONG>(cx_ + radius * std::cos(t) + 0.5), static_cast<LONG>(cy_ + radius * std::sin(t) + 0.5)};
}

double CompassRose::MajorTickAngle(int i) const
{
    const double majorStep = static_cast<float>(360.0f / majorCount_);
    return i * majorStep + rotation_;
}

double CompassRose::MinorTickAngle(int i, int j) const
{
    const double majorStep = static_cast<float>(360.0f / majorCount_);
    const double minorStep = majorStep / minorCount_;
    // With 4 major and 3 minor divisions the steps are 90 and 30 degrees, so without rotation i =
    // 0 gives 30, 60, 90 and 120 for j = 0 to 3.
    return i * majorStep + 30 + j * minorStep + rotation_;
}

double CompassRose::NeedleAngle() const
{
    return (value_ - minimum_) / (maximum_ - minimum_) + rotation_ + 180;
}

void CompassRose::Paint(DC& target, const RECT& client)
{
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    BufferDC buffer(target);
    EnsureBackground(target, width, height);
    DC* background = DcFromHandle(background_);
    if (!background)
        return;
    DrawDial(*background, client);
    // The needle goes only into the buffer, so the kept bitmap holds the dial alone. The target
    // changes when the buffer is destroyed at the end of this method.
    buffer.dc().BitBlt(client.left, client.top, width, height, background, client.left, client.top, SRCCOPY);
    DrawNeedle(buffer.dc());
}

void CompassRose::DrawDial(DC& dc, const RECT& client)
{
    dc.SetBkColor(kBackground);
    dc.FillSolidRect(&client, kBackground);
    {
        Selected frame(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        // The null brush leaves the area just filled untouched, so only the border is drawn. A
        // stock object needs no deletion, hence the exchange by hand.
        HGDIOBJ brush = dc.SelectObject(GetStockObject(NULL_BRUSH));
        dc.Rectangle(client.left, client.top, client.right, client.bottom);
        dc.SelectObject(brush);
    }

    cx_ = (client.left + client.right) / 2;
    cy_ = (client.top + client.bottom) / 2;
    diameter_ = std::min(client.right - client.left, client.bottom - client.top) - 5;
    // Whole-number division: a client of 240 x 200 gives diameter 195 and unit 3. Below a diameter
    // of 60 the unit is 0, and the needle has no width.
    tickUnit_ = diameter_ / 60;
    dc.SetBkMode(TRANSPARENT);

    const int D = diameter_;
    const int left = cx_ - D / 2, top = cy_ - D / 2, right = left + D, bottom = top + D;
    {
        Selected brush(dc, CreateSolidBrush(RGB(204, 255, 102)));
        {
            Selected blue(dc, CreatePen(PS_SOLID, 2, RGB(0, 153, 255)));
            // The largest disc comes first: each ellipse is filled as well, so a larger one drawn
            // later would cover the rings inside it.
            dc.Ellipse(left, top, right, bottom);
        }
        {
            Selected gold(dc, CreatePen(PS_SOLID, 2, RGB(255, 204, 0)));
            dc.Ellipse(left + D / 50, top + D / 50, right - D / 50, bottom - D / 50);
        }
        Selected blue(dc, CreatePen(PS_SOLID, 2, RGB(0, 153, 255)));
        dc.Ellipse(left + D / 16, top + D / 16, right - D / 16, bottom - D / 16);
    }

    // This is the radius of the innermost ring, D/2 - D/16, so ticks start on that ring and run
    // inwards. With D = 195 it is 85.3; major ticks are 13 long, minor ones 9.75, and the letters
    // sit at radius 57.3.
    const double r1 = std::fabs(D * 0.5 - D * 0.0625);
    const int majorLength = std::abs(D / 15);
    const double minorLength = std::fabs(D * 0.05);
    const double labelRadius = r1 - 28;
    {
        Selected pen(dc, CreatePen(PS_SOLID, 2, RGB(255, 0, 255)));
        Selected font(dc, CreateFont(32, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma"));
        dc.SetTextColor(RGB(0, 0, 255));
        for (int i = 0; i < majorCount_; ++i) {
            const double t = MajorTickAngle(i);
            const POINT outer = PointAt(t, r1), inner = PointAt(t, r1 - majorLength);
            dc.MoveToEx(outer.x, outer.y);
            dc.LineTo(inner.x, inner.y);
            const POINT label = PointAt(t, labelRadius);
            RECT box{label.x - 15, label.y - 15, label.x + 15, label.y + 15};
            const std::wstring& letter = letters_[static_cast<size_t>(i) % letters_.size()];
            dc.DrawText(letter.c_str(), static_cast<int>(letter.size()), &box, DT_CENTER | DT_TOP);
        }
    }
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 255)));
    for (int i = 0; i < majorCount_; ++i)
        for (int j = 0; j <= minorCount_; ++j) {
            const double t = MinorTickAngle(i, j);
            const POINT outer = PointAt(t, r1), inner = PointAt(t, r1 - minorLength);
            dc.MoveToEx(outer.x, outer.y);
            dc.LineTo(inner.x, inner.y);
        }
}

void CompassRose::DrawNeedle(DC& dc)
{
    const double a = NeedleAngle() * kDegree;
    const double s = std::sin(a), c = std::cos(a);
    const double w = tickUnit_ * 18 * 0.125;
    const int tipLength = diameter_ / 3, tailLength = diameter_ / 6;
    auto at = [](double x, double y) { return POINT{static_cast<LONG>(x + 0.5), static_cast<LONG>(y + 0.5)}; };
    // Angle 0 points the tip straight up and 90 to the right; the sides lie on the perpendicular
    // through the centre. With diameter 195 the tip is 65 pixels out, the tail 32, and each side
    // 6.75 off the axis.
    const POINT sideA = at(cx_ - w * c, cy_ - w * s);
    const POINT tip = at(cx_ + tipLength * s, cy_ - tipLength * c);
    const POINT sideB = at(cx_ + w * c, cy_ + w * s);
    const POINT tail = at(cx_ - tailLength * s, cy_ + tailLength * c);
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, kNeedleFill));
        Selected brush(dc, CreateSolidBrush(kNeedleFill));
        const POINT kite[4] = {sideA, tip, sideB, tail};
        dc.Polygon(kite, 4);
    }
    // At 180 degrees the tip points down and sideA lies to the right of the axis; at 0 degrees
    // sideB does. The switch keeps the shadow on the right in both positions.
    const bool shadowOnA = NeedleAngle() > 90;
    const POINT shadowSide = shadowOnA ? sideA : sideB, lightSide = shadowOnA ? sideB : sideA;
    {
        Selected shadow(dc, CreatePen(PS_SOLID, 2, needleShadow_));
        dc.MoveToEx(tip.x, tip.y);
        dc.LineTo(shadowSide.x, shadowSide.y);
        dc.LineTo(tail.x, tail.y);
    }
    {
        Selected light(dc, CreatePen(PS_SOLID, 1, kNeedleHighlight));
        dc.MoveToEx(tip.x, tip.y);
        dc.LineTo(lightSide.x, lightSide.y);
        dc.LineTo(tail.x, tail.y);
    }
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 0)));
    dc.Ellipse(cx_ - 1, cy_ - 1, cx_ + 2, cy_ + 2);
}
