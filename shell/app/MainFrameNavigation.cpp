// The frame's side of navigation: the one navigation engine and what the
// navigation page asks of the frame, the navigation commands of the sub-menu
// bar, choosing targets, the compass window, and the statistics dialog's
// compare point taken from the current target.
#include <cmath>
#include <memory>

#include "datascreens/stats/RecordProbationDlg.h"
#include "mapview/MapMessages.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "receiver/ReceiverMessages.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/helpers/ProgramFolders.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/nav/NavHost.h"
#include "tools/nav/NavView.h"
#include "tools/nav/ToolCompassDlg.h"

namespace {

// Navigation commands and the refresh code each sends to the navigation page.
struct NavCommand {
    UINT id;
    LPARAM code;
};
// ChooseTargets sends one more code, 9, from its own message, so that code is not in this table.
// The table is searched by id, so the order of rows does not matter.
constexpr NavCommand kNavCommands[] = {
    {32832, 10},  // Option
    {33039, 11},  // Zoom In
    {33040, 12},  // Zoom Out
    {33027, 13},  // Zoom All
    {33030, 15},  // Move
    {33033, 16},  // previous or farthest
    {33034, 17},  // next or nearest
};
constexpr UINT kTargetCommand = 32831;
constexpr UINT kPreviousCommand = 33033;
constexpr UINT kNextCommand = 33034;
constexpr UINT kStrFarthest = 511;
constexpr UINT kStrPrevious = 512;
constexpr UINT kStrNearest = 513;
constexpr UINT kStrNext = 514;
constexpr UINT kStrNavNotSaved = 7500;

// Most calls hand out or act on the frame's own members, so what the page changes through them is
// changed in the frame at once. The object keeps a plain reference and must not outlive the frame.
class FrameNavHost : public INavHost {
public:
    explicit FrameNavHost(CMainFrame& frame) : frame_(frame) {}
    CNavEngine& NavEngine() override { return frame_.m_navEngine; }
    GraphPar* NavMapSettings() override { return &frame_.m_graphPar; }
    CProject& NavProject() override { return frame_.m_project; }
    // The order survey, control, input, calculate, stakeout is shared with ChooseTargets, which
    // passes this array to the picker and reads the picker's flags back by the same positions.
    // Change both together.
    std::array<int, 5> NavFilterFlags() override
    {
        const NavStaketoutPointDisplayFilterPar& f = frame_.m_params.m_NavStaketoutPointDisplayFilterPar;
        return {f.bSurvey, f.bControl, f.bInput, f.bCalculate, f.bStakeout};
    }
    void RegisterSolutionReceiver(HWND window) override { frame_.SetSolutionTarget(window, true); }
    void SendSubMenu(WPARAM wParam, LPARAM lParam) override { frame_.SendSubMenu(wParam, lParam); }
    void PinMainWindow() override { frame_.PinMainWindow(); }
    bool PlaceTarget(StakeTarget& target) override { return frame_.PlaceNavTarget(target); }
    void ShowSettingsNotSaved(const std::wstring& reason, const std::wstring& copy) override
    {
        AfxMessageBox(KeptBesideText(LoadStringW(kStrNavNotSaved) + L"\r\n" + MessageOnLines(reason), copy),
                      MB_OK | MB_ICONWARNING);
    }

private:
    CMainFrame& frame_;
};

// Owns the host that SetNavHost knows only by raw pointer. ChooseTargets dereferences it
// unchecked, so InstallNavigation must have run first.
std::unique_ptr<FrameNavHost> g_navHost;
// A compass closed by its own OK or Cancel: deleted at the next chance, outside its handler.
std::unique_ptr<CToolCompassDlg> g_closedCompass;

}  // namespace

void CMainFrame::InstallNavigation()
{
    m_navEngine.SetSettingsPath(std::wstring(kSettingsFolder) + L"\\PelagorNavPar");
    m_navEngine.Graph().SetGraphPar(&m_graphPar);
    m_navEngine.LoadSettings();
    g_navHost = std::make_unique<FrameNavHost>(*this);
    SetNavHost(g_navHost.get());
    RegisterNavView();
    // The lambda looks at the engine each time it is asked, so it follows later changes of target,
    // and it gives nothing until the target has grid coordinates. It captures the frame, which is
    // why RemoveNavigation replaces it with an empty source.
    CDataFileRecordProbationDlg::SetNavigationTargetSource([this]() -> std::optional<ComparePoint> {
        const CNavEngine& nav = m_navEngine;
        if (!nav.m_bHasTarget || !CNavEngine::TargetHasGrid(nav.m_target)) return std::nullopt;
        return ComparePoint{nav.m_target.name, nav.m_target.north, nav.m_target.east, nav.m_target.height};
    });
}

void CMainFrame::RemoveNavigation()
{
    CloseCompass();
    g_closedCompass.reset();
    CDataFileRecordProbationDlg::SetNavigationTargetSource({});
    // Unregistered before it is destroyed, so no one is left with a dangling pointer; a different
    // host registered meanwhile stays in place.
    if (NavHost() == g_navHost.get()) SetNavHost(nullptr);
    g_navHost.reset();
}

bool CMainFrame::OnNavCommand(UINT id)
{
    if (id == kTargetCommand) {
        ChooseTargets();
        return true;
    }
    for (const NavCommand& c : kNavCommands) {
        if (c.id != id) continue;
        // The command counts as handled even when no live window is there to receive it. Zoom In,
        // 33039, arrives as wParam 0 and lParam 11.
        if (const HWND target = SolutionTarget(); target && ::IsWindow(target))
            ::SendMessageW(target, UM_VIEWREFRESH, 0, c.code);
        return true;
    }
    return false;
}

bool CMainFrame::UpdateNavCommand(CCmdUI* cmdUI)
{
    const UINT id = cmdUI->m_nID;
    if (id != kPreviousCommand && id != kNextCommand) return false;
    // The same two commands serve both ways of choosing a point; with nSelectPoint at 1 they read
    // farthest and nearest instead of previous and next.
    const bool automatic = m_navEngine.m_NavStaketoutPointOption.nSelectPoint == 1;
    cmdUI->Enable(m_navEngine.m_bHasTarget != 0);
    if (id == kPreviousCommand)
        cmdUI->SetText(LoadStringW(automatic ? kStrFarthest : kStrPrevious));
    else
        cmdUI->SetText(LoadStringW(automatic ? kStrNearest : kStrNext));
    return true;
}

// The engine's list is replaced only on OK, but the filter flags are stored after Cancel too.
// Whenever no point comes back, Cancel included, the current target is cleared.
void CMainFrame::ChooseTargets()
{
    CToolCoordinateLibDlg picker(this);
    picker.SetSelectMode(1, 1, 0);
    picker.SetDisplayFilter(g_navHost->NavFilterFlags());
    const bool ok = picker.DoModal() == IDOK;
    StakeTarget picked;
    const bool havePoint = ok && picker.GetSelectedPoint(picked) != 0;
    NavStaketoutPointDisplayFilterPar& f = m_params.m_NavStaketoutPointDisplayFilterPar;
    const std::array<int, 5> flags = picker.GetDisplayFilter();
    if (ok) {
        // The list is the picker's shown points; the picked one is found in it by its shown index.
        const CorLibPointList shown = picker.ShownPoints();
        CorLibPointList kept;
        int pickedAt = -1;
        for (const CorLibPoint& p : shown) {
            if (p.bDeleted) continue;
            // The size before push_back is the index this point is about to get. With four shown
            // points, the second deleted and the fourth picked, two are already kept, so pickedAt
            // is 2. The lookup below relies on NavTargetsFrom keeping one target per point, in
            // this order.
            if (havePoint && p.nShownIndex == picked.nShownIndex) pickedAt = static_cast<int>(kept.size());
            kept.push_back(p);
        }
        m_navEngine.m_targets = NavTargetsFrom(*g_navHost, kept);
        if (havePoint && pickedAt >= 0) m_navEngine.SetTarget(m_navEngine.m_targets[static_cast<size_t>(pickedAt)]);
    }
    if (!havePoint) m_navEngine.ClearTarget();
    f.bSurvey = flags[0];
    f.bControl = flags[1];
    f.bInput = flags[2];
    f.bCalculate = flags[3];
    f.bStakeout = flags[4];
    SaveParameters();
    // Sent last and synchronously, so the page finds the new list, target and flags already in
    // place.
    if (const HWND target = SolutionTarget(); target && ::IsWindow(target))
        ::SendMessageW(target, UM_VIEWREFRESH, havePoint ? static_cast<WPARAM>(m_navEngine.m_target.nShownIndex) : 0,
                       9);
}

// On false the target is left untouched, since its grid fields are written only after all checks
// pass. The limits themselves are accepted: latitude 90 passes, 90.5 does not.
bool CMainFrame::PlaceNavTarget(StakeTarget& target)
{
    // Library latitudes and longitudes are the receiver's (WGS-84): they take the fixes' own road.
    if (target.nCoordKind != kCorLibGeodetic || !std::isfinite(target.latitude) || !std::isfinite(target.longitude) ||
        std::fabs(target.latitude) > 90 || std::fabs(target.longitude) > 180)
        return false;
    double north = 0, east = 0, up = 0;
    WgsToLocal(target.latitude, target.longitude, target.ellHeight, north, east, up);
    // WgsToLocal's outcome is judged by its numbers alone, so a non-finite one must not reach the
    // distances.
    if (!std::isfinite(north) || !std::isfinite(east) || !std::isfinite(up)) return false;
    target.north = north;
    target.east = east;
    target.height = up;
    return true;
}

void CMainFrame::PlaceNavTargetsAgain()
{
    // The fixes are in the installed grid from now on; a target placed in the
    // grid before would mix two systems in one distance.
    auto place = [this](StakeTarget& t) {
        if (t.nCoordKind != kCorLibGeodetic) return;
        // Zeroed first because PlaceNavTarget writes nothing when it refuses, which would leave
        // coordinates of the former grid behind.
        t.north = t.east = t.height = 0;
        PlaceNavTarget(t);
    };
    for (StakeTarget& t : m_navEngine.m_targets) place(t);
    // The current target is held apart from the list and has to be placed on its own.
    place(m_navEngine.m_target);
    if (m_pMasterFrame)
        if (CView* nav = m_pMasterFrame->FindView(31); nav && nav->GetSafeHwnd()) nav->Invalidate(TRUE);
}

std::wstring CMainFrame::NavTargetText() const
{
    if (!m_navEngine.m_bHasTarget) return L"";
    return LoadStringW(510) + L": " + m_navEngine.m_target.name;
}

void CMainFrame::ToggleCompass()
{
    // A safe moment to free a compass closed earlier, as none of its handlers is running here.
    g_closedCompass.reset();
    if (m_pCompassDlg) {
        m_pCompassDlg->OnOK();
        return;
    }
    auto dialog = std::make_unique<CToolCompassDlg>(this);
    if (!dialog->Create(CToolCompassDlg::kTemplate, this)) return;
    CToolCompassDlg* raw = dialog.release();
    // After release() no smart pointer owns the open dialog; this callback passes it to
    // g_closedCompass. Deleting it here would destroy the very function object that is running.
    raw->m_onClosed = [this, raw] {
        if (m_pCompassDlg == raw) m_pCompassDlg = nullptr;
        g_closedCompass.reset(raw);
    };
    m_pCompassDlg = raw;
    raw->ShowWindow(SW_SHOW);
}

void CMainFrame::CloseCompass()
{
    if (m_pCompassDlg) m_pCompassDlg->OnOK();
    // OnOK has returned by now, so the dialog it closed can be freed.
    g_closedCompass.reset();
}

void CMainFrame::SendSolutionToCompass()
{
    // SendMessage returns only after the compass has handled the fix, so passing the address of
    // m_solution is enough.
    if (m_pCompassDlg && ::IsWindow(m_pCompassDlg->GetSafeHwnd()))
        m_pCompassDlg->SendMessage(UM_SOLUTION, reinterpret_cast<WPARAM>(&m_solution), 4);
}
