// Progress bar: a position within a range, drawn as a filled share of the bar.
#pragma once

#include "platform/ui/Wnd.h"

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Positions are kept inside the range. Each returns the previous position.
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    int OffsetPos(int delta) { return SetPos(m_pos + delta); }
    int SetStep(int step);
    int StepIt();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }

private:
    int m_lower = 0, m_upper = 100, m_pos = 0, m_step = 10;
};
