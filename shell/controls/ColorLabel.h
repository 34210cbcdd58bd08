// CColorLabel: a static text with its own text colour, background colour, font
// height and weight, given to the static through its reflected WM_CTLCOLORSTATIC.
#pragma once

#include "platform/ui/Static.h"

class CColorLabel : public CStatic {
public:
    CColorLabel();
    ~CColorLabel() override;

    // No repaint: the new brush shows at the next paint.
    void SetBkColor(COLORREF color);
    void SetTextColor(COLORREF color);
    void SetBold(BOOL bold);
    // A character height in pixels (the font's height is its negative).
    void SetFontHeight(int pixels);
    void UpdateFont();

    COLORREF TextColor() const { return m_textColor; }
    HBRUSH BackgroundBrushHandle() const { return m_bkBrush; }
    HFONT LabelFont() const { return m_labelFont; }
    const LOGFONTW& FontDescription() const { return m_logFont; }

protected:
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    COLORREF m_textColor;
    HBRUSH m_bkBrush;
    LOGFONTW m_logFont;
    HFONT m_labelFont;
};
