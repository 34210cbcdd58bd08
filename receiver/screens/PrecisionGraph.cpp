/*
 * Draws how far repeated measurements scatter, in plan and in height. Samples are just stored as
 * they come; ComputeRange derives the scale and turns them into pixel positions, and OnPaint draws
 * those positions without reading the samples. So Create, which fixes the plot rectangle, has to
 * come first, and ComputeRange has to follow the last sample added. Nothing here asks for a
 * repaint: new values show at the next paint.
 */
#include "receiver/screens/PrecisionGraph.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/ui/UiDefs.h"
#include "shell/drawing/BufferDC.h"
#include "shell/drawing/DrawHelpers.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr COLORREF kGrey = RGB(150, 150, 150);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLabel = RGB(250, 117, 53);
constexpr double kTolerance = 0.0001;
constexpr DWORD kExStyle = WS_EX_CLIENTEDGE | 0x00040000;

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Pen and font choices of one paint, put back when it ends.
class Painter {
public:
    explicit Painter(DC& dc) : dc_(dc) {}
    ~Painter()
    {
        // A GDI object must not be deleted while it is selected, so the first pen goes back in
        // before the last one is deleted; the font follows the same order.
        if (oldPen_)
            dc_.SelectObject(oldPen_);
        if (pen_)
            DeleteObject(pen_);
        if (oldFont_)
            dc_.SelectObject(oldFont_);
        if (font_)
            DeleteObject(font_);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Pen(COLORREF color)
    {
        HGDIOBJ pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = dc_.SelectObject(pen);
        // Only the pen found at the start is remembered. Later calls replace a pen made here,
        // which is deleted once the new one is selected.
        if (!oldPen_)
            oldPen_ = old;
        if (pen_)
            DeleteObject(pen_);
        pen_ = pen;
    }
    void LabelFont()
    {
        LOGFONTW lf;
        lf.lfHeight = 26;
        lf.lfWeight = 150;
        lf.lfPitchAndFamily = 32;
        std::wcsncpy(lf.lfFaceName, LoadStringOr(105, L"Arial").c_str(), LF_FACESIZE - 1);
        font_ = CreateFontIndirect(&lf);
        oldFont_ = dc_.SelectObject(font_);
        dc_.SetTextColor(kLabel);
        dc_.SetBkColor(kGrey);
    }
    // A scale label at its place, moved back inside the window where its text would leave it.
    void Label(int x, int y, double metres, const RECT& client)
    {
        const std::wstring text = FormatW(L"%.1fm", metres);
        SIZE size{};
        dc_.GetTextExtentPoint32(text.c_str(), static_cast<int>(text.size()), &size);
        // The left and top limits are applied last and win when the text is larger than the
        // window. With the right edge at 200 and a text 40 wide, x 190 becomes 160.
        x = std::max<int>(client.left, std::min<int>(x, client.right - size.cx));
        y = std::max<int>(client.top, std::min<int>(y, client.bottom - size.cy));
        dc_.TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
    }
    void Line(int x1, int y1, int x2, int y2)
    {
        dc_.MoveToEx(x1, y1);
        dc_.LineTo(x2, y2);
    }
    void Cross(POINT p)
    {
        // LineTo leaves out its end pixel, so the 5 gives arms of 4 pixels on both sides of the
        // point.
        Line(p.x - 4, p.y, p.x + 5, p.y);
        Line(p.x, p.y - 4, p.x, p.y + 5);
    }

private:
    DC& dc_;
    HGDIOBJ pen_ = 0, oldPen_ = 0, font_ = 0, oldFont_ = 0;
};

} // namespace

BOOL CPrecisionGraph_Plane::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(kExStyle, L"PrecisionGraph_Plane", L"PrecisionGraph_Plane", style, rect, parent, id))
        return FALSE;
    SetGeometry();
    return TRUE;
}

void CPrecisionGraph_Plane::SetGeometry()
{
    RECT c{};
    GetClientRect(&c);
    m_nLeft = c.left + m_nMargin;
    m_nTop = c.top + m_nMargin;
    m_nBottom = c.bottom - m_nMargin;
    // The right edge follows from the height, so a metre is equally long in both directions.
    m_nRight = m_nLeft + (m_nBottom - m_nTop);
    m_nCx = m_nLeft + Trunc(((m_nRight - m_nLeft) + 1) / 2.0);
    m_nCy = m_nTop + Trunc(((m_nBottom - m_nTop) + 1) / 2.0);
}

void CPrecisionGraph_Plane::AddPoint(double north, double east) { m_samples.push_back({north, east, 0.0}); }

void CPrecisionGraph_Plane::Reset()
{
    m_samples.clear();
    m_points.clear();
    m_dScale = 1.0;
}

void CPrecisionGraph_Plane::ComputeRange()
{
    m_points.clear();
    if (m_samples.empty()) {
        m_dScale = 1.0;
        return;
    }
    double sum = 0.0, max = 0.0;
    for (const Sample& s : m_samples) {
        const double d = std::sqrt(s.north * s.north + s.east * s.east);
        sum += d;
        max = std::max(max, d);
    }
    const double mean = sum / static_cast<double>(m_samples.size());
    // Distances 1, 1, 1 and 9 have the mean 3: the scale is 6 and the far point lands outside the
    // outer circle. For distances 1 and 3 twice the mean is 4, above the maximum, so the scale is
    // 3.
    if (max - 1.0 > kTolerance)
        m_dScale = max - 2.0 * mean > kTolerance ? 2.0 * mean : max;
    else
        m_dScale = 1.0;
    const double width = m_nRight - m_nLeft, height = m_nBottom - m_nTop;
    // An offset as long as the scale lies half a plot from the centre, on the outer circle. North
    // is subtracted because screen y grows downwards.
    for (const Sample& s : m_samples)
        m_points.push_back(POINT{Trunc(m_nCx + width * s.east / (2.0 * m_dScale) + 0.5),
                                 Trunc(m_nCy - height * s.north / (2.0 * m_dScale) + 0.5)});
}

void CPrecisionGraph_Plane::OnPaint()
{
    CPaintDC paint(this);
    BufferDC buffer(*paint);
    DC& dc = buffer.dc();
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, kGrey);
    // Declared after the buffer and so destroyed before it: the pens and the font leave the device
    // context while it still exists.
    Painter p(dc);
    p.Pen(kGreen);
    HGDIOBJ hollow = dc.SelectObject(GetStockObject(NULL_BRUSH));
    const int side = m_nBottom - m_nTop;
    DrawCircle(dc, m_nCx, m_nCy, Trunc(0.25 * side));
    DrawCircle(dc, m_nCx, m_nCy, Trunc(0.5 * side));
    dc.SelectObject(hollow);
    p.Pen(kRed);
    p.Line(m_nCx - 3, m_nCy, m_nCx + 4, m_nCy);
    p.Line(m_nCx, m_nCy - 3, m_nCx, m_nCy + 4);
    p.LabelFont();
    p.Label(m_nRight - 16, m_nCy - 16, m_dScale, client);
    p.Pen(kWhite);
    for (const POINT& pt : m_points)
        p.Cross(pt);
}

BOOL CPrecisionGraph_Height::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(kExStyle, L"PrecisionGraph_Height", L"PrecisionGraph_Height", style, rect, parent, id))
        return FALSE;
    RECT c{};
    GetClientRect(&c);
    m_nLeft = c.left + m_nMargin;
    m_nTop = c.top + m_nMargin;
    // The 50 pixels right of the plot hold the two scale labels.
    m_nRight = c.right - 50;
    m_nBottom = c.bottom - m_nMargin;
    m_nOriginX = m_nLeft;
    m_nOriginY = m_nBottom;
    m_dBase = 0.0;
    return TRUE;
}

void CPrecisionGraph_Height::AddValue(double value) { m_samples.push_back(value); }

void CPrecisionGraph_Height::Reset()
{
    m_samples.clear();
    m_points.clear();
    m_dScale = 1.0;
}

void CPrecisionGraph_Height::ComputeRange()
{
    m_points.clear();
    if (m_samples.empty()) {
        m_dScale = 1.0;
        m_dBase = 0.0;
        return;
    }
    const auto [lo, hi] = std::minmax_element(m_samples.begin(), m_samples.end());
    // Heights 0.2 and 0.5 get the scale 1, heights 0.2 and 2.7 the scale 2.5. It is never zero, so
    // the division below holds for equal samples too.
    m_dScale = (*hi - *lo) - 1.0 > kTolerance ? *hi - *lo : 1.0;
    m_dBase = *lo;
    const int width = m_nRight - m_nLeft;
    const double count = static_cast<double>(m_samples.size());
    // The positions below do not use this step. For 300 samples over 200 pixels it is 1, which
    // would carry the last sample to 299; the spread puts it at 199.
    m_nStep = Trunc(width / count + 0.5);
    // Spread by the whole width rather than a rounded step, so that many samples
    // neither pile up on the axis nor run over the labels.
    for (size_t i = 0; i < m_samples.size(); ++i)
        m_points.push_back(POINT{m_nOriginX + Trunc(static_cast<double>(i) * width / count + 0.5),
                                 Trunc(m_nOriginY - ((m_samples[i] - m_dBase) / m_dScale) * (m_nBottom - m_nTop) + 0.5)});
}

void CPrecisionGraph_Height::OnPaint()
{
    CPaintDC paint(this);
    BufferDC buffer(*paint);
    DC& dc = buffer.dc();
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, kGrey);
    Painter p(dc);
    p.Pen(kGreen);
    p.Line(m_nLeft, m_nTop, m_nLeft, m_nBottom);
    dc.LineTo(m_nRight, m_nBottom);
    p.LabelFont();
    p.Label(m_nRight, m_nTop - 10, m_dBase + m_dScale, client);
    p.Label(m_nRight, m_nBottom - 16, m_dBase, client);
    // Without points just the axes and labels are drawn; front() needs at least one.
    if (m_points.empty())
        return;
    p.Pen(kWhite);
    // The cross marks the first sample, and is what shows of a single one, since a polyline needs
    // two points.
    p.Cross(m_points.front());
    dc.Polyline(m_points.data(), static_cast<int>(m_points.size()));
}
