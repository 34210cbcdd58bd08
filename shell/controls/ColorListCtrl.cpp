/*
 * Colours list rows through the custom-draw notifications reflected to the control, looking up a
 * row's colour by index as it is drawn.
 */
#include "shell/controls/ColorListCtrl.h"

void CColorListCtrl::SetItemColor(int index, COLORREF color)
{
    m_colors[index] = color;
    RedrawItems(index, index);
    UpdateWindow();
}

bool CColorListCtrl::GetItemColor(int index, COLORREF& color) const
{
    auto it = m_colors.find(index);
    // A stored colour wins; the source is asked only when the index has none.
    if (it == m_colors.end())
        return m_source && m_source(index, color);
    color = it->second;
    return true;
}

BOOL CColorListCtrl::OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (msg != WM_NOTIFY)
        return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code != NM_CUSTOMDRAW)
        return FALSE;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    // Without this answer to the first stage the list would send no per-row notifications, and no
    // row would be coloured.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
    } else {
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            COLORREF color;
            if (GetItemColor(static_cast<int>(cd->nmcd.dwItemSpec), color))
                cd->clrText = color;
        }
        *result = CDRF_DODEFAULT;
    }
    return TRUE;
}
