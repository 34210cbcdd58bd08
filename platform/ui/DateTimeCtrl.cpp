/*
 * Shows one date with a two-part spin at its right and moves it by whole days. m_time is the state
 * behind it all: Create fills it, SetTime replaces it, and both taps and keys reach StepDays.
 * StepDays also tells the parent of the change, while SetTime only repaints.
 */
#include "platform/ui/DateTimeCtrl.h"

#include "platform/base/Resources.h"
#include "platform/core/Clock.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"

#include <cstdio>

namespace {
constexpr int kSpinWidth = 16;
} // namespace

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Filled before the window exists, so handlers run during creation find a date; a time set
    // before Create is lost.
    GetLocalTime(&m_time);
    return CWnd::Create(L"SysDateTimePick32", L"", style, rect, parent, id);
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time)
{
    int64_t ms = 0;
    // There is no empty state: null or a time that cannot be converted is refused and the old date
    // stays.
    if (!time || !PlatformClock::MsFromSystemTime(*time, &ms))
        return FALSE;
    m_time = PlatformClock::SystemTimeFromMs(ms);  // fills the day of the week
    m_time.wMilliseconds = time->wMilliseconds;
    Invalidate();
    return TRUE;
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const
{
    if (time)
        *time = m_time;
    return GDT_VALID;
}

std::wstring CDateTimeCtrl::DateText() const
{
    wchar_t text[32];
    if (ActiveResourceLanguage() == LANG_ID_ENGLISH)
        std::swprintf(text, 32, L"%u/%u/%04u", m_time.wMonth, m_time.wDay, m_time.wYear);
    else
        std::swprintf(text, 32, L"%04u-%02u-%02u", m_time.wYear, m_time.wMonth, m_time.wDay);
    return text;
}

// Adding days as milliseconds lets the conversion back handle month ends and leap years: 31
// January plus one day is 1 February.
void CDateTimeCtrl::StepDays(int days)
{
    int64_t ms = 0;
    if (!PlatformClock::MsFromSystemTime(m_time, &ms))
        return;
    const WORD millis = m_time.wMilliseconds;
    // The product needs 64 bits: 25 days are 2160000000 ms, more than an int holds.
    m_time = PlatformClock::SystemTimeFromMs(ms + int64_t(days) * 86400000);
    m_time.wMilliseconds = millis;
    Invalidate();
    NMHDR hdr;
    // Sent last, so a parent calling GetTime from its handler gets the new date.
    NotifyParent(hdr, DTN_DATETIMECHANGE);
}

void CDateTimeCtrl::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    const bool enabled = IsWindowEnabled();
    dc.FillSolidRect(&r, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawFieldBorder(dc, r);
    // Inside the 2-pixel border: in a client area 100 wide the spin runs from 82 to 98 and the
    // text from 4 to 78.
    RECT spin{r.right - 2 - kSpinWidth, r.top + 2, r.right - 2, r.bottom - 2};
    const int mid = (spin.top + spin.bottom) / 2;
    RECT up{spin.left, spin.top, spin.right, mid}, down{spin.left, mid, spin.right, spin.bottom};
    for (const RECT& b : {up, down}) {
        dc.FillSolidRect(&b, GetSysColor(COLOR_BTNFACE));
        DrawEdge3d(dc, b, false);
    }
    const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    DrawUpTriangle(dc, (spin.left + spin.right) / 2, mid - 2, 3, arrow);
    DrawDownTriangle(dc, (spin.left + spin.right) / 2, mid + 2, 3, arrow);
    const UINT align = (GetStyle() & DTS_RIGHTALIGN) ? DT_RIGHT : DT_LEFT;
    COLORREF tc = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    RECT text{r.left + 4, r.top + 2, spin.left - 4, r.bottom - 2};
    if (::GetFocus() == m_hWnd) {
        RECT sel = text;
        dc.FillSolidRect(&sel, GetSysColor(COLOR_HIGHLIGHT));
        tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    DrawText(dc, DateText(), text, align | DT_VCENTER | DT_SINGLELINE, tc);
}

void CDateTimeCtrl::OnLButtonDown(UINT, POINT pt)
{
    SetFocus();
    RECT r{};
    GetClientRect(&r);
    // The same left edge and middle as in OnPaint; the top and bottom insets cancel out in the
    // middle.
    if (pt.x >= r.right - 2 - kSpinWidth)
        StepDays(pt.y < (r.top + r.bottom) / 2 ? 1 : -1);
}

void CDateTimeCtrl::OnKeyDown(UINT vk, UINT, UINT)
{
    if (vk == VK_UP)
        StepDays(1);
    else if (vk == VK_DOWN)
        StepDays(-1);
}
