// Date picker: shows the date of a full SYSTEMTIME (the time of day is kept,
// though not shown). Up and down keys (or a tap on the upper or lower half of
// the spin part) move the date by one day and send DTN_DATETIMECHANGE.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL SetTime(const SYSTEMTIME* time);
    DWORD GetTime(SYSTEMTIME* time) const;
    // The text shown: the short date of the UI language.
    std::wstring DateText() const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd*) override { Invalidate(); }
    void OnKillFocus(CWnd*) override { Invalidate(); }

private:
    void StepDays(int days);
    SYSTEMTIME m_time;
};
