// Scroll bar control: a position in a range. Taps on its arrows or track send
// WM_VSCROLL / WM_HSCROLL to the parent, which sets the new position, as on the device.
#pragma once

#include "platform/ui/Wnd.h"

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int* minPos, int* maxPos) const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const { return m_pos; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    bool Vertical() const { return (GetStyle() & SBS_VERT) != 0; }
    int m_min = 0, m_max = 100, m_pos = 0;
};
