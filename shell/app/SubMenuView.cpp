#include "shell/app/SubMenuView.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Menu.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/ViewTable.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kTargetText = RGB(255, 139, 0);

// The button that carries each section, by section number.
constexpr int kSectionButton[kSectionCount] = {IDC_SUB_MAP, IDC_SUB_PROJECT, IDC_SUB_NAV,
                                               IDC_SUB_STATUS, IDC_SUB_SETUP, IDC_SUB_TOOL};

RECT ButtonRect(int id)
{
    switch (id) {
    case IDC_SUB_MAP_OPTION:
    case IDC_SUB_COLLECT: return RECT{164, 2, 244, 42};
    case IDC_SUB_LAYER:
    case IDC_SUB_UPDATE: return RECT{248, 2, 328, 42};
    default: return RECT{1, 2, 160, 42};
    }
}
}  // namespace

CSubMenuView::~CSubMenuView()
{
    if (m_targetFont)
        DeleteObject(m_targetFont);
    if (m_white)
        DeleteObject(m_white);
}

int CSubMenuView::OnCreate(CREATESTRUCTW* cs)
{
    if (CView::OnCreate(cs) != 0)
        return -1;
    for (BarButton& b : m_buttons)
        if (!b.button.Create(L"", WS_CHILD | BS_PUSHBUTTON, ButtonRect(b.id), this, static_cast<UINT>(b.id)))
            return -1;
    if (!m_target.Create(L"", WS_CHILD | SS_LEFT, RECT{164, 10, 478, 36}, this, IDC_SUB_TARGET))
        return -1;
    return 0;
}

CButton* CSubMenuView::ButtonOf(int id)
{
    for (BarButton& b : m_buttons)
        if (b.id == id)
            return &b.button;
    return nullptr;
}

void CSubMenuView::OnInitialUpdate()
{
    m_white = CreateSolidBrush(kWhite);
    m_targetFont = CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"");
    m_target.SetFont(m_targetFont);
    m_target.SetWindowText(L"");
    HideAll(false);
    ButtonOf(IDC_SUB_STATUS)->SetWindowText(LoadStringW(353));
    ButtonOf(IDC_SUB_STATUS)->ShowWindow(SW_SHOW);
    if (CMainFrame* main = CMainFrame::Get())
        main->SetSubMenuWnd(GetSafeHwnd());
}

void CSubMenuView::HideAll(bool withTool)
{
    // Showing a section leaves the tool and option buttons as they are; a view change hides all.
    for (int id : {IDC_SUB_MAP, IDC_SUB_PROJECT, IDC_SUB_NAV, IDC_SUB_STATUS, IDC_SUB_SETUP})
        ButtonOf(id)->ShowWindow(SW_HIDE);
    if (withTool)
        for (int id : {IDC_SUB_COLLECT, IDC_SUB_UPDATE, IDC_SUB_MAP_OPTION, IDC_SUB_LAYER, IDC_SUB_TOOL})
            ButtonOf(id)->ShowWindow(SW_HIDE);
    m_target.ShowWindow(SW_HIDE);
}

void CSubMenuView::ShowSection(int section)
{
    HideAll(false);
    if (section >= 0 && section < kSectionCount) {
        ButtonOf(kSectionButton[section])->ShowWindow(SW_SHOW);
        if (section == 2)
            m_target.ShowWindow(SW_SHOW);
    }
    CMainFrame* main = CMainFrame::Get();
    if (main && section >= 0 && section < kSectionCount)
        main->SwitchToView(main->LastView(section + 1));
}

void CSubMenuView::SetMenuType(int viewId)
{
    HideAll(true);
    const ViewEntry* v = FindViewEntry(viewId);
    if (!v)
        return;
    CButton* sectionButton = ButtonOf(kSectionButton[v->section]);
    sectionButton->SetWindowText(LoadStringW(v->titleString));
    sectionButton->ShowWindow(SW_SHOW);
    if (viewId == kViewMap) {
        ButtonOf(IDC_SUB_MAP_OPTION)->ShowWindow(SW_SHOW);
        ButtonOf(IDC_SUB_LAYER)->ShowWindow(SW_SHOW);
    }
    if (viewId == kViewNavigation)
        m_target.ShowWindow(SW_SHOW);
    if (CMainFrame* main = CMainFrame::Get())
        main->SetLastView(v->section + 1, viewId);
}

void CSubMenuView::TrackMenuOf(const BarButton& b)
{
    CMenu menu;
    if (!menu.LoadMenu(b.menu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    RECT r{};
    b.button.GetWindowRect(&r);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom - 1, CMainFrame::Get());
}

BOOL CSubMenuView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        for (const BarButton& b : m_buttons)
            if (b.id == LOWORD(wParam)) {
                TrackMenuOf(b);
                return TRUE;
            }
    return CView::OnCommand(wParam, lParam);
}

BOOL CSubMenuView::OnEraseBkgnd(DC* dc)
{
    RECT r{};
    GetClientRect(&r);
    dc->FillSolidRect(&r, kWhite);
    return TRUE;
}

HBRUSH CSubMenuView::OnCtlColor(DC* dc, CWnd* wnd, UINT ctlColorMsg)
{
    if (ctlColorMsg == WM_CTLCOLORSTATIC && wnd == &m_target && m_white) {
        dc->SetTextColor(kTargetText);
        dc->SetBkColor(kWhite);
        return m_white;
    }
    return CView::OnCtlColor(dc, wnd, ctlColorMsg);
}

bool CSubMenuView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SUBMENU) {
        if (wParam == kSubMenuSection)
            ShowSection(static_cast<int>(lParam));
        else if (wParam == kSubMenuTarget && lParam == 9)
            m_target.SetWindowText(L"");  // no navigation target before the navigation engine joins
        result = 0;
        return true;
    }
    if (msg == UM_RECORDCOUNT) {
        result = 0;
        return true;
    }
    return CView::OnMessage(msg, wParam, lParam, result);
}
