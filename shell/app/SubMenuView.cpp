#include "shell/app/SubMenuView.h"

#include "platform/base/Resources.h"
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

// Image buttons and the pop-up menus their click handlers open.
struct ImageMenu {
    int button;
    UINT menu;
};
constexpr ImageMenu kImageMenus[] = {{IDC_SUB_MAP, IDR_MENU_MAP},        {IDC_SUB_COLLECT, 166},
                                     {IDC_SUB_UPDATE, 167},              {IDC_SUB_MAP_OPTION, IDR_MENU_MAP_OPTION},
                                     {IDC_SUB_LAYER, IDR_MENU_LAYER}};

constexpr RECT kSectionRect{1, 2, 160, 42};
constexpr RECT kFirstExtraRect{164, 2, 244, 42};
constexpr RECT kSecondExtraRect{248, 2, 328, 42};
}  // namespace

int CSubMenuView::OnCreate(CREATESTRUCTW* cs)
{
    if (CView::OnCreate(cs) != 0)
        return -1;
    const DWORD style = WS_CHILD | BS_PUSHBUTTON;
    const bool ok = m_status.Create(L"", style, kSectionRect, this, IDC_SUB_STATUS) &&
                    m_setup.Create(L"", style, kSectionRect, this, IDC_SUB_SETUP) &&
                    m_project.Create(L"", style, kSectionRect, this, IDC_SUB_PROJECT) &&
                    m_map.Create(L"", style, kSectionRect, this, IDC_SUB_MAP) &&
                    m_nav.Create(L"", style, kSectionRect, this, IDC_SUB_NAV) &&
                    m_collect.Create(L"", style, kFirstExtraRect, this, IDC_SUB_COLLECT) &&
                    m_update.Create(L"", style, kSecondExtraRect, this, IDC_SUB_UPDATE) &&
                    m_mapOption.Create(L"", style, kFirstExtraRect, this, IDC_SUB_MAP_OPTION) &&
                    m_layer.Create(L"", style, kSecondExtraRect, this, IDC_SUB_LAYER) &&
                    m_tool.Create(L"", style, kSectionRect, this, IDC_SUB_TOOL) &&
                    m_target.Create(L"", WS_CHILD | SS_LEFT, RECT{164, 10, 478, 36}, this, IDC_SUB_TARGET);
    return ok ? 0 : -1;
}

CButton* CSubMenuView::ButtonOf(int id)
{
    for (CButton* b : std::initializer_list<CButton*>{&m_status, &m_setup, &m_project, &m_map, &m_nav, &m_collect,
                                                      &m_update, &m_mapOption, &m_layer, &m_tool})
        if (b->GetDlgCtrlID() == id)
            return b;
    return nullptr;
}

void CSubMenuView::OnInitialUpdate()
{
    m_status.SetMenu(IDR_MENU_STATUS);
    m_project.SetMenu(IDR_MENU_DATA);
    m_nav.SetMenu(IDR_MENU_NAV);
    m_setup.SetMenu(IDR_MENU_OPTION);
    m_tool.SetMenu(IDR_MENU_TOOL);
    m_map.m_nNormalId = m_map.m_nPressedId = m_map.m_nDisabledId = 200;
    for (CImageButtonEx* b : {&m_collect, &m_update, &m_mapOption, &m_layer})
        b->m_nNormalId = b->m_nPressedId = b->m_nDisabledId = 166;
    HideAll(false);
    m_status.SetWindowText(LoadStringW(353));
    m_status.ShowWindow(SW_SHOW);
    if (CMainFrame* main = CMainFrame::Get())
        main->SetSubMenuWnd(GetSafeHwnd());
    m_target.SetBkColor(kWhite);
    m_target.SetBold(FALSE);
    m_target.SetFontHeight(24);
    m_target.SetTextColor(kTargetText);
    m_target.SetWindowText(L"");
}

void CSubMenuView::HideAll(bool everything)
{
    for (int id : {IDC_SUB_MAP, IDC_SUB_PROJECT, IDC_SUB_NAV, IDC_SUB_STATUS, IDC_SUB_SETUP})
        ButtonOf(id)->ShowWindow(SW_HIDE);
    // Showing a section leaves the tool and option buttons to the view switch that follows.
    if (everything)
        for (int id : {IDC_SUB_COLLECT, IDC_SUB_UPDATE, IDC_SUB_MAP_OPTION, IDC_SUB_LAYER, IDC_SUB_TOOL})
            ButtonOf(id)->ShowWindow(SW_HIDE);
    m_target.ShowWindow(SW_HIDE);
}

void CSubMenuView::ShowSection(int section)
{
    HideAll(false);
    if (section < 0 || section >= kSectionCount)
        return;
    ButtonOf(kSectionButton[section])->ShowWindow(SW_SHOW);
    if (section == 2)
        m_target.ShowWindow(SW_SHOW);
    if (CMainFrame* main = CMainFrame::Get())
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
        m_mapOption.ShowWindow(SW_SHOW);
        m_layer.ShowWindow(SW_SHOW);
    }
    if (viewId == kViewNavigation)
        m_target.ShowWindow(SW_SHOW);
    if (CMainFrame* main = CMainFrame::Get())
        main->SetLastView(v->section + 1, viewId);
}

void CSubMenuView::TrackMenuOf(CButton& button, UINT menuId)
{
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    RECT r{};
    button.GetWindowRect(&r);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom - 1, CMainFrame::Get());
}

BOOL CSubMenuView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        for (const ImageMenu& m : kImageMenus)
            if (m.button == LOWORD(wParam)) {
                TrackMenuOf(*ButtonOf(m.button), m.menu);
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

bool CSubMenuView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SUBMENU) {
        if (wParam == kSubMenuSection)
            ShowSection(static_cast<int>(lParam));
        else if (wParam == kSubMenuTarget && lParam == 9)
            m_target.SetWindowText(L"");  // the navigation engine, and so a target, joins with the navigation view
        result = 0;
        return true;
    }
    if (msg == UM_RECORDCOUNT) {
        result = 0;
        return true;
    }
    return CView::OnMessage(msg, wParam, lParam, result);
}
