// Drawing the image into a device context, stretched, and keyed by its
// background colour when it has one.
#include "image/DibImage.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

// A negative cx or cy stands for the image's own size, and zero is refused. Without a background
// index one stretched copy does the work; with one, pixels of the key colour leave the target as
// it was. The target's state is saved first and restored at the end, because the text and
// background colours change in between.
bool CDibImage::Draw(HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    DC* target = DcFromHandle(hdc);
    if (!m_pDib || !target || cx == 0 || cy == 0 || !m_info.bEnabled) return false;
    const int32_t w = m_head.biWidth, h = m_head.biHeight;
    if (cx < 0) cx = w;
    if (cy < 0) cy = h;
    const int saved = target->SaveDC();
    if (saved == 0) return false;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(m_pDib);

    if (m_info.nBkgndIndex < 0) {
        target->StretchDIBits(x, y, cx, cy, 0, 0, w, h, m_info.pImage, info, DIB_RGB_COLORS, SRCCOPY);
        target->RestoreDC(saved);
        return true;
    }
    const RECT area{x, y, x + cx, y + cy};
    if (target->RectVisible(&area)) {
        // The mask blits expand 0 and 1 bits with the target's text and background
        // colours: make them black and white whatever the caller left there.
        target->SetTextColor(RGB(0, 0, 0));
        target->SetBkColor(RGB(255, 255, 255));

        HDC imageDc = CreateCompatibleDC(hdc);
        HDC maskDc = CreateCompatibleDC(hdc);
        HBITMAP imageBitmap = CreateCompatibleBitmap(hdc, w, h);
        HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
        DC* image = DcFromHandle(imageDc);
        DC* mask = DcFromHandle(maskDc);
        if (image && mask && imageBitmap && maskBitmap) {
            HGDIOBJ oldImage = image->SelectObject(imageBitmap);
            HGDIOBJ oldMask = mask->SelectObject(maskBitmap);
            image->StretchDIBits(0, 0, w, h, 0, 0, w, h, m_info.pImage, info, DIB_RGB_COLORS, SRCCOPY);
            const dib::RgbQuad key = GetTransColor();
            const COLORREF oldBk = image->SetBkColor(RGB(key.rgbRed, key.rgbGreen, key.rgbBlue));
            // Copying into a one-bit bitmap sets 1 where a pixel equals the source's background
            // colour, here the key, and 0 elsewhere. With target 0x0F and image 0x3C, XOR, AND,
            // XOR takes a keyed pixel through 0x33, 0x33 and back to 0x0F, and another pixel
            // through 0x33 and 0 to 0x3C.
            mask->BitBlt(0, 0, w, h, image, 0, 0, SRCCOPY);
            target->StretchBlt(x, y, cx, cy, image, 0, 0, w, h, SRCINVERT);
            target->StretchBlt(x, y, cx, cy, mask, 0, 0, w, h, SRCAND);
            target->StretchBlt(x, y, cx, cy, image, 0, 0, w, h, SRCINVERT);
            image->SetBkColor(oldBk);
            // A bitmap cannot be deleted while it is selected into a context, so the old ones go
            // back first.
            image->SelectObject(oldImage);
            mask->SelectObject(oldMask);
        }
        if (maskBitmap) DeleteObject(maskBitmap);
        if (imageDc) DeleteDC(imageDc);
        if (maskDc) DeleteDC(maskDc);
        if (imageBitmap) DeleteObject(imageBitmap);
    }
    target->RestoreDC(saved);
    return true;
}
