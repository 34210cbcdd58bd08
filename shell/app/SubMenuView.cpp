/*
 * Runs the bar of section buttons above the content view. A UM_SUBMENU message can show a
 * section's button and ask the main frame for the view last used in that section; SetMenuType
 * works the other way, fitting the bar to a given view and recording it as its section's last.
 * Pop-ups of the image buttons are opened here, but their commands are passed to the main frame.
 * Sections count from 0 in this class and from 1 in the main frame's record of last views.
 */
#include "shell/app/SubMenuView.h"

#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"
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

}  // namespace

void CSubMenuView::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SUB_STATUS, m_status);
    DDX_Control(dx, IDC_SUB_SETUP, m_setup);
    DDX_Control(dx, IDC_SUB_PROJECT, m_project);
    DDX_Control(dx, IDC_SUB_MAP, m_map);
    DDX_Control(dx, IDC_SUB_NAV, m_nav);
    DDX_Control(dx, IDC_SUB_COLLECT, m_collect);
    DDX_Control(dx, IDC_SUB_UPDATE, m_update);
    DDX_Control(dx, IDC_SUB_MAP_OPTION, m_mapOption);
    DDX_Control(dx, IDC_SUB_LAYER, m_layer);
    DDX_Control(dx, IDC_SUB_TOOL, m_tool);
    DDX_Control(dx, IDC_SUB_TARGET, m_target);
}

// Finds a button by the control id of its bound window, so it works only after DoDataExchange.
// Callers use the result without a null test: an id added to kSectionButton, kImageMenus or
// HideAll must have its button in this list too. The target label is not in the list and is shown
// and hidden directly.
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
    // The base class runs the data exchange that binds the members to their controls, so it must
    // come before the first use of a button.
    CFormView::OnInitialUpdate();
    m_status.SetMenu(IDR_MENU_STATUS);
    m_project.SetMenu(IDR_MENU_DATA);
    m_nav.SetMenu(IDR_MENU_NAV);
    m_setup.SetMenu(IDR_MENU_OPTION);
    m_tool.SetMenu(IDR_MENU_TOOL);
    m_map.m_nNormalId = m_map.m_nPressedId = m_map.m_nDisabledId = 200;
    for (CImageButtonEx* b : {&m_collect, &m_update, &m_mapOption, &m_layer})
        b->m_nNormalId = b->m_nPressedId = b->m_nDisabledId = 166;
    // Only the status button shows until a view sets the bar up.
    HideAll(true);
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
    // An unknown section returns with the buttons already hidden and no view switched.
    if (section < 0 || section >= kSectionCount)
        return;
    ButtonOf(kSectionButton[section])->ShowWindow(SW_SHOW);
    if (section == 2)
        m_target.ShowWindow(SW_SHOW);
    // Section 2, for example, shows IDC_SUB_NAV and the target label, then switches to
    // LastView(3).
    if (CMainFrame* main = CMainFrame::Get())
        main->SwitchToView(main->LastView(section + 1));
}

void CSubMenuView::SetMenuType(int viewId)
{
    HideAll(true);
    const ViewEntry* v = FindViewEntry(viewId);
    // An id without a table entry leaves the whole bar hidden and the last views unchanged.
    if (!v)
        return;
    // The section indexes the array unchecked, so each table entry needs one from 0 to
    // kSectionCount - 1.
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
    // The rectangle is in screen coordinates, as TrackPopupMenu expects. Its bottom edge is
    // exclusive, so with a bottom of 40 the menu starts at 39, on the button's last pixel row, and
    // leaves no gap.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom - 1, CMainFrame::Get());
}

BOOL CSubMenuView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The pop-ups' commands are the main frame's.
    if (lParam == 0) {
        // Menu commands carry an lParam of 0, while a control's notification carries its window
        // handle there. Without a main frame the command is dropped, still reported as handled.
        if (CMainFrame* main = CMainFrame::Get())
            main->SendMessage(WM_COMMAND, wParam, 0);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED)
        for (const ImageMenu& m : kImageMenus)
            if (m.button == LOWORD(wParam)) {
                // Clicks on buttons outside kImageMenus, such as IDC_SUB_STATUS, fall through to
                // the base class.
                TrackMenuOf(*ButtonOf(m.button), m.menu);
                return TRUE;
            }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CSubMenuView::OnEraseBkgnd(DC* dc)
{
    RECT r{};
    GetClientRect(&r);
    dc->FillSolidRect(&r, kWhite);
    // TRUE reports the background as erased, so no default erasing follows.
    return TRUE;
}

bool CSubMenuView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SUBMENU) {
        // The target message carries no text; the label fetches the current one from the main
        // frame. Other wParam values change nothing but still count as handled.
        if (wParam == kSubMenuSection)
            ShowSection(static_cast<int>(lParam));
        else if (wParam == kSubMenuTarget && lParam == 9)
            if (CMainFrame* main = CMainFrame::Get())
                m_target.SetWindowText(main->NavTargetText());
        result = 0;
        return true;
    }
    if (msg == UM_RECORDCOUNT) {
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}
