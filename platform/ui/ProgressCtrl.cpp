/*
 * Keeps a position within a range and paints it as a filled share of the bar. Changes to either
 * are clamped and invalidate the window, and OnPaint later draws from the stored values.
 */
#include "platform/ui/ProgressCtrl.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <algorithm>

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"msctls_progress32", L"", style, rect, parent, id);
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // The ends are sorted first because std::clamp is undefined when its low bound exceeds its
    // high one.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    Invalidate();
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int CProgressCtrl::SetPos(int pos)
{
    const int old = m_pos;
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (m_pos != old)
        Invalidate();
    return old;
}

int CProgressCtrl::SetStep(int step)
{
    const int old = m_step;
    m_step = step;
    return old;
}

int CProgressCtrl::StepIt()
{
    // Stepping past the end starts again from the beginning, as on the device.
    const int old = m_pos;
    int next = m_pos + m_step;
    // The overshoot carries over: in 0 to 100, stepping 10 from 95 gives 105, which becomes 5.
    if (next > std::max(m_lower, m_upper))
        next = m_lower + (next - std::max(m_lower, m_upper));
    SetPos(next);
    return old;
}

void CProgressCtrl::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    DrawFieldBorder(dc, r);
    RECT inner = InflatedRect(r, -2, -2);
    const int range = m_upper - m_lower;
    // An empty range would divide by zero below, so only the border is drawn.
    if (range <= 0)
        return;
    // Multiplied in 64 bits to avoid overflow; position 25 of 0 to 50 fills 100 of 200 pixels.
    const int filled = static_cast<int>(static_cast<int64_t>(RectWidth(inner)) * (m_pos - m_lower) / range);
    RECT bar{inner.left, inner.top, inner.left + filled, inner.bottom};
    dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
}
