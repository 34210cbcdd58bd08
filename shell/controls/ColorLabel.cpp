/*
 * Keeps a label's colours and font as GDI objects and hands them over when the parent's
 * WM_CTLCOLORSTATIC is reflected back to the static. The setters replace the brush or font, and
 * the next paint takes up the new one. The object owns both and deletes them at its end.
 */
#include "shell/controls/ColorLabel.h"

#include "platform/gdi/SysColors.h"

CColorLabel::CColorLabel()
    : m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_bkBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)))
{
    GetObject(GetStockObject(SYSTEM_FONT), sizeof m_logFont, &m_logFont);
    m_labelFont = CreateFontIndirect(&m_logFont);
}

CColorLabel::~CColorLabel()
{
    // The window goes first, so no paint can still hold the brush or the font.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    DeleteObject(m_bkBrush);
    DeleteObject(m_labelFont);
}

void CColorLabel::SetBkColor(COLORREF color)
{
    DeleteObject(m_bkBrush);
    m_bkBrush = CreateSolidBrush(color);
}

void CColorLabel::SetTextColor(COLORREF color)
{
    m_textColor = color;
    Invalidate();
}

void CColorLabel::SetBold(BOOL bold)
{
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    // m_logFont holds height and weight together, so changing one keeps the other.
    UpdateFont();
    Invalidate();
}

void CColorLabel::SetFontHeight(int pixels)
{
    m_logFont.lfHeight = -pixels;
    UpdateFont();
    Invalidate();
}

void CColorLabel::UpdateFont()
{
    DeleteObject(m_labelFont);
    m_labelFont = CreateFontIndirect(&m_logFont);
}

BOOL CColorLabel::OnChildNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (msg != WM_CTLCOLORSTATIC)
        return FALSE;
    if (DC* dc = DcFromHandle(static_cast<HDC>(wParam))) {
        dc->SelectObject(m_labelFont);
        dc->SetTextColor(m_textColor);
        // Transparent text lets the returned brush show behind the letters.
        dc->SetBkMode(TRANSPARENT);
    }
    *result = static_cast<LRESULT>(m_bkBrush);
    return TRUE;
}
