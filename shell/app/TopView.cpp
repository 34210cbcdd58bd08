/*
 * Turns main-menu picks into section changes and messages from the application into label texts,
 * an icon and a battery gauge. The solution, link and battery messages carry no values that are
 * used here: their handlers read the current state from CMainFrame::Get() and return or fall back
 * to a default when there is no frame. OnInitialUpdate prepares the labels, the menu button and
 * the first icon; after that OnMessage refreshes single items in place. Menu commands enter
 * through OnCommand, which handles section and exit commands here and passes the others to the
 * frame.
 */
#include "shell/app/TopView.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/StatusLineText.h"
#include "shell/app/ViewTable.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/LinkStatusTable.h"
#include "shell/helpers/LiveText.h"

#include <cmath>

namespace {
constexpr COLORREF kLabelText = RGB(136, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void SetUpLabel(CColorLabel& label, int fontHeight)
{
    label.SetBkColor(kWhite);
    label.SetBold(FALSE);
    label.SetFontHeight(fontHeight);
    label.SetTextColor(kLabelText);
}
}  // namespace

void CTopView::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TOP_MENU, m_menuButton);
    DDX_Control(dx, IDC_TOP_STATE_ICON, m_stateIcon);
    DDX_Control(dx, IDC_TOP_STATUS, m_status);
    DDX_Control(dx, IDC_TOP_RESIDUAL, m_residual);
    DDX_Control(dx, IDC_TOP_SATS, m_sats);
    DDX_Control(dx, IDC_TOP_ELAPSED, m_elapsed);
    DDX_Control(dx, IDC_TOP_COUNT, m_count);
    DDX_Control(dx, IDC_TOP_LINK, m_link);
}

void CTopView::OnInitialUpdate()
{
    // The labels and the button are used straight after this call, so DoDataExchange must have
    // attached them by then.
    CFormView::OnInitialUpdate();
    for (CColorLabel* l : {&m_residual, &m_sats, &m_elapsed, &m_count, &m_link})
        SetUpLabel(*l, 20);
    SetUpLabel(m_status, 22);
    // Before the first fix the status reads as a fix without a position does: one text.
    m_status.SetWindowText(LiveString(kStrStatusNone, L"None"));
    m_menuButton.SetMenu(IDR_MAIN_MENU);
    // The bar starts in section 3, status; its bitmap 141 is also the initial value of
    // m_menuBitmap.
    m_menuBitmap = SectionOf(3).bitmap;
    m_menuButton.SetBitmap(m_menuBitmap);
    m_menuButton.SetWindowText(LoadStringW(SectionOf(3).titleString));
    SetStateBitmap(IDB_STATE_NONE);

    if (CMainFrame* main = CMainFrame::Get()) {
        main->SetTopViewWnd(GetSafeHwnd());
        // Only type 1 has a link whose text changes later, through OnLinkState; the other two
        // known types show a fixed word.
        switch (main->m_params.m_RealtimePar.nRealtimeType) {
        case 1: m_link.SetWindowText(LoadStringW(IDS_DISCONNECT)); break;
        case 0: m_link.SetWindowText(L"SBAS"); break;
        case 2: m_link.SetWindowText(L"NONE"); break;
        default: break;
        }
    }
}

void CTopView::SetStateBitmap(UINT id)
{
    m_stateBitmap = id;
    HBITMAP fresh = LoadResourceBitmap(id);
    // The control hands back the bitmap it showed before. It is deleted here, since a blinking
    // icon loads a new one at each step, but not when it is the same handle, which is still on
    // display.
    HBITMAP old = m_stateIcon.SetBitmap(fresh);
    if (old && old != fresh)
        DeleteObject(old);
    m_stateIcon.AdoptBitmap(fresh);  // goes with the icon's window
}

RECT CTopView::BatteryRect() const
{
    RECT r{};
    GetClientRect(&r);
    // A box 12 pixels wide, 4 pixels from the right edge. A client area 240 wide and 24 high gives
    // left 224, top 2, right 236, bottom 20.
    return RECT{r.right - 16, r.top + 2, r.right - 4, r.bottom - 4};
}

void CTopView::DrawBattery(DC& dc)
{
    CMainFrame* main = CMainFrame::Get();
    const int level = main ? main->m_batteryLevel : 100;
    // A level of 10 is drawn in red and 11 in blue; without a frame the gauge shows full.
    const COLORREF c = level < 11 ? RGB(255, 0, 0) : RGB(0, 0, 255);
    const RECT b = BatteryRect();
    const int x0 = b.left, x1 = b.right, y0 = b.top, y1 = b.bottom;

    dc.FillSolidRect(&b, kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ oldPen = dc.SelectObject(pen);
    // The top two pixels are inset on both sides to form the battery's cap. Polyline does not
    // close a figure, so the first point is repeated at the end.
    const POINT outline[] = {{x0 + 2, y0}, {x0 + 2, y0 + 2}, {x0, y0 + 2}, {x0, y1},        {x1, y1},
                             {x1, y0 + 2}, {x1 - 2, y0 + 2}, {x1 - 2, y0}, {x0 + 2, y0}};
    dc.Polyline(outline, static_cast<int>(std::size(outline)));
    // The pen has to leave the device context before it is deleted.
    dc.SelectObject(oldPen);
    DeleteObject(pen);

    // The fill grows upwards from the bottom, rounded to the nearest pixel. With y0 = 2 and y1 =
    // 20 there are 13 pixels to fill, so a level of 40 gives 5.2 and is drawn 5 high.
    const int height = static_cast<int>(std::trunc((y1 - 1 - (y0 + 4)) * level * 0.01 + 0.5));
    if (height > 0) {
        const RECT fill{x0 + 2, y1 - 1 - height, x1 - 1, y1 - 1};
        dc.FillSolidRect(&fill, c);
    }
}

void CTopView::OnDraw(DC* dc) { DrawBattery(*dc); }

BOOL CTopView::OnEraseBkgnd(DC* dc)
{
    RECT r{};
    GetClientRect(&r);
    dc->FillSolidRect(&r, kWhite);
    return TRUE;
}

void CTopView::OnSection(int section)
{
    if (CMainFrame* main = CMainFrame::Get())
        main->SendSubMenu(kSubMenuSection, section);
    // The section must be a valid index, because SectionOf throws otherwise; OnMainMenuCommand
    // rules out -1 before it calls here.
    m_menuBitmap = SectionOf(section).bitmap;
    m_menuButton.SetBitmap(m_menuBitmap);
    m_menuButton.SetWindowText(LoadStringW(SectionOf(section).titleString));
}

bool CTopView::OnMainMenuCommand(UINT id)
{
    if (const int section = SectionOfCommand(id); section >= 0) {
        OnSection(section);
        return true;
    }
    if (id == ID_MAIN_EXIT) {
        if (CMainFrame* main = CMainFrame::Get())
            main->ConfirmExit();
        // Exit counts as handled even without a frame, so OnCommand does not pass it on.
        return true;
    }
    return false;
}

BOOL CTopView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menu commands (no control behind them) that the menu button delivered here.
    if (lParam == 0) {
        if (OnMainMenuCommand(LOWORD(wParam)))
            return TRUE;
        if (CMainFrame* main = CMainFrame::Get()) {
            main->SendMessage(WM_COMMAND, wParam, 0);
            return TRUE;
        }
    }
    return CFormView::OnCommand(wParam, lParam);
}

void CTopView::OnSolution()
{
    CMainFrame* main = CMainFrame::Get();
    if (!main)
        return;
    const SolutionRecord& s = main->m_solution;
    const std::wstring sats = SatellitesText(s.satsUsed);
    // The residual follows each solution, valid or not. The status, icon and satellite count below
    // keep their last values when the solution is invalid or has no status text.
    m_residual.SetWindowText(ResidualText(s.residualSigma));
    if (s.valid == 0 || s.statusText.empty())
        return;
    m_status.SetWindowText(s.statusText);
    if (s.solutionType >= 0 && s.solutionType <= 2) {
        SetStateBitmap(IDB_STATE_NONE);
        m_blink = 0;
    } else if (s.solutionType >= 3 && s.solutionType <= 6) {
        // Types 3 to 6 make the icon alternate, one step per solution: after a reset it shows the
        // empty state, then the differential one, then the empty one again. A type outside 0 to 6
        // changes neither icon nor phase.
        SetStateBitmap(m_blink == 1 ? IDB_STATE_DIFF : IDB_STATE_NONE);
        m_blink = m_blink == 1 ? 0 : 1;
    }
    m_sats.SetWindowText(sats);
}

void CTopView::OnLinkState()
{
    CMainFrame* main = CMainFrame::Get();
    if (!main)
        return;
    switch (main->m_params.m_RealtimePar.nRealtimeType) {
    case 1:
        // A refusal that closed the link says why it is closed.
        m_link.SetWindowText(main->Link().IsOpen() || SaysWhyLinkFails(main->m_linkCode) ? main->m_linkShortMessage
                                                                                           : LoadStringW(IDS_PORT_CLOSED));
        break;
    case 0: m_link.SetWindowText(L"SBAS"); break;
    case 2: m_link.SetWindowText(L"NONE"); break;
    default: break;
    }
}

bool CTopView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case UM_SOLUTION: OnSolution(); break;
    case UM_LINKSTATE: OnLinkState(); break;
    case UM_RECORDCOUNT:
        // -1 clears the count; 12 shows "12".
        m_count.SetWindowText(lParam == -1 ? std::wstring() : FormatW(L"%d", static_cast<int>(lParam)));
        break;
    case UM_ELAPSED:
        // 2 clears the time and 1 shows it, computed from the frame's start time and wParam. An
        // empty result leaves the previous text standing, and other values of lParam change
        // nothing.
        if (lParam == 2) {
            m_elapsed.SetWindowText(L"");
        } else if (lParam == 1) {
            CMainFrame* main = CMainFrame::Get();
            const std::wstring text =
                ElapsedText(main ? main->m_staticStartSeconds : 0.0, static_cast<unsigned>(wParam));
            if (!text.empty())
                m_elapsed.SetWindowText(text);
        }
        break;
    case UM_LEVEL: {
        // Draws at once instead of waiting for a repaint; DrawBattery whitens its own box first,
        // so the old level does not show through.
        CClientDC dc(this);
        DrawBattery(*dc);
        break;
    }
    default: return CFormView::OnMessage(msg, wParam, lParam, result);
    }
    result = 0;
    return true;
}
