// Static text, separators and pictures.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr WORD STN_CLICKED = 0;

class CStatic : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    // Shows a bitmap (SS_BITMAP); returns the previous one, which the caller owns again.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_bitmap; }
    // Shows a bitmap the static deletes itself (one loaded from a dialog template).
    void AdoptBitmap(HBITMAP bitmap);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnDestroy() override;

private:
    HBITMAP m_bitmap = 0;
    bool m_ownsBitmap = false;
};
