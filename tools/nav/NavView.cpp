/*
 * Connects the navigation engine to its window: fixes, sub-menu codes, field menus and mouse
 * events come in as messages, and the engine's picture and texts go out. The engine belongs to the
 * host set through SetNavHost and is fetched once in the constructor, so the host must be set
 * before a view is created. A fix is drawn straight onto the window and then updates guidance and
 * captions, while OnDraw rebuilds the whole picture. The last fix received while active stays in
 * solution_, so a change of target can refresh the guidance at once.
 */
#include "tools/nav/NavView.h"

#include "mapview/MapMessages.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/UiDefs.h"
#include "receiver/ReceiverMessages.h"
#include "tools/nav/NavHost.h"
#include "tools/nav/NavStakeoutPointOptionDlg.h"

namespace {

// Refresh codes of the sub-menu bar's navigation commands.
enum : int {
    kRefreshTarget = 9,
    kRefreshOptions = 10,
    kRefreshZoomIn = 11,
    kRefreshZoomOut = 12,
    kRefreshZoomAll = 13,
    kRefreshPan = 15,
    kRefreshPrevious = 16,
    kRefreshNext = 17,
};
constexpr WPARAM kSubMenuTarget = 2;
constexpr UINT kStrNoPosition = 7501;

INavHost* g_host = nullptr;

}  // namespace

void SetNavHost(INavHost* host) { g_host = host; }
INavHost* NavHost() { return g_host; }

void RegisterNavView()
{
    // Static, so the class record is built once and outlives this call.
    static const CRuntimeClass view = MakeRuntimeClass<CNavView>(L"CNavView");
    RegisterRuntimeClass(view);
}

CNavView::CNavView() : CFormView(kTemplate)
{
    if (g_host) engine_ = &g_host->NavEngine();
}

CNavView::~CNavView()
{
    // The engine is the host's and is not deleted here; its graph must not keep a pointer to a
    // view that is gone.
    if (engine_) engine_->Graph().SetView(nullptr);
}

void CNavView::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < buttons_.size(); ++i) DDX_Control(dx, kFields[i], buttons_[i]);
}

RECT CNavView::PictureRect() const
{
    RECT r{};
    GetClientRect(&r);
    r.bottom -= kPanelHeight;
    // A window lower than the panel gives an empty picture, not a negative height: a client height
    // of 30 makes bottom -20, which is raised to 0.
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void CNavView::PlaceFields()
{
    RECT c{};
    GetClientRect(&c);
    // Two columns by two rows of 25 pixels. The right column takes the odd pixel: a width of 241
    // gives 120 on the left and 121 on the right.
    const int half = (c.right - c.left) / 2, row = kPanelHeight / 2;
    const int top = c.bottom - kPanelHeight;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // WM_SIZE can arrive before the buttons are bound to their windows, which is why
        // OnInitialUpdate places them again.
        if (!buttons_[i].GetSafeHwnd()) continue;
        const int x = (i % 2) ? half : 0, y = top + static_cast<int>(i / 2) * row;
        const int w = (i % 2) ? c.right - half : half;
        buttons_[i].MoveWindow(x, y, w, row, FALSE);
    }
}

void CNavView::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    PlaceFields();
}

void CNavView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    PlaceFields();
    if (!g_host || !engine_) return;
    engine_->Graph().SetGraphPar(g_host->NavMapSettings());
    engine_->Graph().SetView(this);
    g_host->RegisterSolutionReceiver(GetSafeHwnd());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].SetMenu(kFieldMenus[i]);
        buttons_[i].SetTarget(this);
    }
    // Captions are read back from the engine, so the settings and texts have to be in place before
    // RefreshCaptions.
    engine_->LoadSettings();
    engine_->ResetTexts();
    RefreshCaptions();
    engine_->m_targets = LoadNavTargets(*g_host);
}

void CNavView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    // Map settings, follow mode and picture size are applied anew on each activation, as they may
    // have changed while another page was in front.
    if (activate && engine_ && g_host) {
        engine_->Graph().SetGraphPar(g_host->NavMapSettings());
        engine_->ApplyFollowMode(engine_->m_NavStaketoutPointOption.nFrom);
        const RECT r = PictureRect();
        engine_->SetClientRect(r.left, r.top, r.right, r.bottom);
        Invalidate(TRUE);
    }
    // OnSolution drops fixes while this is 0, so solution_ does not advance on an inactive page.
    m_bActive = activate ? 1 : 0;
    CFormView::OnActivateView(activate, activateView, deactiveView);
}

void CNavView::SetCaption(int field)
{
    if (!engine_) return;
    const int* code = engine_->InfoCode(field);
    // A field without an info code shows the text of code 0.
    captions_[static_cast<size_t>(field)] = engine_->GetInfoText(code ? *code : 0);
    CMenuButton& b = buttons_[static_cast<size_t>(field)];
    if (b.GetSafeHwnd()) b.SetWindowText(captions_[static_cast<size_t>(field)]);
}

void CNavView::RefreshCaptions()
{
    for (int field = 0; field < 4; ++field) SetCaption(field);
}

void CNavView::SaveSettings()
{
    std::wstring reason, copy;
    if (engine_ && !engine_->SaveSettings(&reason, &copy) && g_host) g_host->ShowSettingsNotSaved(reason, copy);
}

BOOL CNavView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The 28 commands are four fields of seven quantities, with codes from 1 to 7. Command 33006
    // has offset 9, so it sets field 1 to code 3.
    if (engine_ && id >= kFirstFieldCommand && id < kFirstFieldCommand + 28) {
        const int field = static_cast<int>(id - kFirstFieldCommand) / 7;
        *engine_->InfoCode(field) = static_cast<int>(id - kFirstFieldCommand) % 7 + 1;
        SaveSettings();
        SetCaption(field);
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

bool CNavView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_SOLUTION) {
        // OnSolution copies the record, so the pointer is needed only during this call.
        if (wParam) OnSolution(*reinterpret_cast<const SolutionRecord*>(wParam));
        result = 0;
        return true;
    }
    if (msg == UM_VIEWREFRESH) {
        OnViewRefresh(wParam, lParam);
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CNavView::OnSolution(const SolutionRecord& record)
{
    if (!m_bActive || !engine_) return;
    // Stored before the check, so solution_ may hold an unusable fix; code that depends on a
    // position has to test it again, as OnViewRefresh does.
    solution_ = record;
    if (!CNavEngine::UsableSolution(solution_)) return;
    const RECT r = PictureRect();
    engine_->SetClientRect(r.left, r.top, r.right, r.bottom);
    HDC hdc = GetDC();
    // Without a device context only the drawing is skipped; guidance and captions still follow the
    // fix.
    if (DC* dc = DcFromHandle(hdc)) {
        const GraphPoint p{solution_.north, solution_.east, solution_.up};
        bool redraw = false;
        engine_->AutoPan(p, redraw);
        if (!redraw) engine_->DrawPositionArrow(*dc, p);
        // Also when the view moved: the fix that re-zooms may be the one that arrives, and
        // the repaint that follows shows its track point and rings.
        engine_->DrawEpoch(*dc, p);
        if (redraw) Invalidate(FALSE);
    }
    ReleaseDC(hdc);
    // Guidance goes first because the captions are taken from the engine's updated texts.
    engine_->UpdateGuidance(solution_);
    RefreshCaptions();
}

void CNavView::TargetChanged(bool drawList)
{
    HDC hdc = GetDC();
    bool redraw = false;
    engine_->ResetAndCenter(DcFromHandle(hdc), drawList, redraw);
    ReleaseDC(hdc);
    if (redraw) Invalidate(FALSE);
    // Works from the last stored fix, so the fields match the new target without waiting for the
    // next one.
    engine_->UpdateGuidance(solution_);
    RefreshCaptions();
    if (g_host) g_host->SendSubMenu(kSubMenuTarget, kRefreshTarget);
}

void CNavView::EditOptions()
{
    CNavStakeoutPointOptionDlg dialog(this);
    // The dialog edits a copy, so Cancel leaves the engine's options as they were. After OK the
    // follow mode is applied separately, then everything is saved and repainted.
    dialog.m_option = engine_->m_NavStaketoutPointOption;
    if (dialog.DoModal() != IDOK) return;
    engine_->m_NavStaketoutPointOption = dialog.m_option;
    engine_->ApplyFollowMode(dialog.m_option.nFrom);
    SaveSettings();
    Invalidate(FALSE);
}

void CNavView::OnViewRefresh(WPARAM wParam, LPARAM code)
{
    if (!engine_) return;
    CMapToolRegistry* tools = engine_->Graph().GetToolRegistry();
    bool redraw = false;
    switch (code) {
    case kRefreshTarget: TargetChanged(wParam != 0); break;
    case kRefreshOptions: EditOptions(); break;
    case kRefreshZoomIn:
        if (tools) tools->SelectTool(kMapToolHandler, kToolZoomIn);
        break;
    case kRefreshZoomOut:
        if (tools) tools->SelectTool(kMapToolHandler, kToolZoomOut);
        break;
    case kRefreshZoomAll:
        engine_->ZoomToTargets(redraw);
        if (redraw) Invalidate(FALSE);
        break;
    case kRefreshPan:
        if (tools) tools->SelectTool(kMapToolHandler, kToolPan);
        break;
    case kRefreshPrevious:
    case kRefreshNext:
        // Nearest and farthest are measured from the position: before the first fix the tap would go unanswered.
        if (engine_->m_NavStaketoutPointOption.nSelectPoint == 1 && !CNavEngine::UsableSolution(solution_)) {
            AfxMessageBox(LoadStringW(kStrNoPosition), MB_OK | MB_ICONINFORMATION);
            break;
        }
        // TargetChanged runs only if the engine reports that it selected a target; otherwise the
        // picture and captions stay as they are.
        if (code == kRefreshPrevious ? engine_->SelectPrevious(solution_) : engine_->SelectNext(solution_))
            TargetChanged(false);
        break;
    default: break;
    }
}

void CNavView::OnDraw(DC* dc)
{
    if (!engine_ || !engine_->Par()) return;
    // Saves a view another page changed; the picture is drawn on every paint.
    engine_->SaveViewIfChanged();
    // The repaint replaces whatever OnSolution drew directly on the window, so the engine must not
    // count on its last drawn position still being there.
    engine_->ForgetDrawnPosition();
    const RECT r = PictureRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w > 0 && h > 0) {
        HDC memory = CreateCompatibleDC(0);
        // A new memory context holds only a 1 by 1 monochrome bitmap, so one of picture size is
        // selected before drawing. Composing off screen keeps the layers from flickering; later
        // calls paint over earlier ones.
        HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        if (DC* m = DcFromHandle(memory)) {
            HGDIOBJ old = m->SelectObject(bitmap);
            engine_->Draw(*m, r.left, r.top, r.right, r.bottom);
            engine_->DrawTargetList(*m);
            engine_->DrawTarget(*m);
            engine_->DrawTrack(*m);
            dc->BitBlt(0, 0, w, h, m, 0, 0, SRCCOPY);
            // GDI cannot delete a bitmap that is still selected, so the old one goes back first.
            m->SelectObject(old);
        }
        DeleteDC(memory);
        DeleteObject(bitmap);
        // Drawn on the window after the copy, which would otherwise cover the rings.
        if (engine_->InsideRange()) engine_->DrawRings(*dc, engine_->m_target);
    }
    RECT panel{};
    GetClientRect(&panel);
    panel.top = r.bottom;
    dc->FillSolidRect(&panel, engine_->Par()->GetBackColor());
}

BOOL CNavView::OnEraseBkgnd(DC* dc)
{
    if (g_host) g_host->PinMainWindow();
    RECT r{};
    GetClientRect(&r);
    // When OnDraw returns early for want of an engine or its parameters, this white is what the
    // page shows.
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    return TRUE;
}

BOOL CNavView::PreTranslateMessage(MSG* msg)
{
    // Enter and Escape are swallowed, since dialog key handling in a form would turn them into OK
    // and Cancel commands.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
    return CFormView::PreTranslateMessage(msg);
}

void CNavView::OnLButtonDown(UINT flags, POINT pt)
{
    if (engine_) engine_->OnLButtonDown(flags, pt.x, pt.y);
    CFormView::OnLButtonDown(flags, pt);
}

void CNavView::OnLButtonUp(UINT flags, POINT pt)
{
    if (engine_) engine_->OnLButtonUp(flags, pt.x, pt.y);
    CFormView::OnLButtonUp(flags, pt);
}

void CNavView::OnMouseMove(UINT flags, POINT pt)
{
    if (engine_) engine_->OnMouseMove(flags, pt.x, pt.y);
    CFormView::OnMouseMove(flags, pt);
}

std::vector<StakeTarget> NavTargetsFrom(INavHost& host, const CorLibPointList& shown)
{
    std::vector<StakeTarget> targets;
    for (const CorLibPoint& p : shown) {
        // Skipped points leave no gap in the numbering: if the second of three is deleted, the
        // others get indexes 0 and 1.
        if (p.bDeleted) continue;
        StakeTarget t = CorLibPointToTarget(p);
        if (t.nCoordKind != kCorLibPlane) {
            // Only a position placed in the installed grid is one the guidance can use.
            t.north = t.east = 0;
            // Only geodetic points are handed to the host for placing; other non-plane kinds stay
            // in the list with north and east at 0.
            if (t.nCoordKind == kCorLibGeodetic) host.PlaceTarget(t);
        }
        // Previous and next walk the list, so a target's index is its place in it.
        t.nShownIndex = static_cast<int32_t>(targets.size());
        targets.push_back(t);
    }
    return targets;
}

std::vector<StakeTarget> LoadNavTargets(INavHost& host)
{
    const CProject& project = host.NavProject();
    // No data folder or a failed load gives an empty list, which replaces the engine's earlier
    // targets.
    if (project.strDataFolder.empty()) return {};
    CCorLib library(project.strDataFolder, project.strConfigFolder);
    if (!library.Load()) return {};
    const std::array<int, 5> flags = host.NavFilterFlags();
    // The five flags must be set before ApplyDisplayFilter, and their order has to match that of
    // NavFilterFlags. The targets are returned by value, so they outlive this local library.
    library.bSurvey = flags[0];
    library.bControl = flags[1];
    library.bInput = flags[2];
    library.bCalculate = flags[3];
    library.bStakeout = flags[4];
    library.ApplyDisplayFilter();
    return NavTargetsFrom(host, library.m_ShownPoints);
}
