// Bitmap buttons: CImageButton shows only an image, placed by the button's
// alignment styles; CImageButtonEx shows the image at the right and the text at
// the left. Normal, pressed and disabled images are resource ids (0 = none); a
// disabled button without its own image shows the normal one chequered with the
// button face. Images are loaded for each drawing and released after it.
#pragma once

#include "platform/ui/Button.h"

class CImageButton : public CButton {
public:
    BOOL m_bStretch = FALSE;
    UINT m_nNormalId = 0;
    UINT m_nPressedId = 0;
    UINT m_nDisabledId = 0;
    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void PreSubclassWindow() override;
};

class CImageButtonEx : public CImageButton {
public:
    void DrawItem(DRAWITEMSTRUCT* dis) override;
};

// Border sizes the images keep from the button's edge (the system's thin border).
inline constexpr int kImageButtonBorderX = 1;
inline constexpr int kImageButtonBorderY = 1;
