// CButtonColor: a button showing a colour sample with a small drop-down notch.
#pragma once

#include "platform/ui/Button.h"

class CButtonColor : public CButton {
public:
    // Stores the colour and repaints at once, without waiting for a paint message.
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void PreSubclassWindow() override;
    // The sample's drawing in a client rectangle.
    void DrawSample(DC& dc, const RECT& r) const;

private:
    COLORREF m_color = RGB(255, 255, 255);
};
