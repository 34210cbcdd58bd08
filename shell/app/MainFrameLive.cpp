// The frame's side of the live roads: its windows, its static observation
// file and its project, lent to the live engine and the status pages.
#include "shell/app/MainFrame.h"

#include "platform/base/SafeWrite.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Input.h"
#include "shell/app/AppIds.h"
#include "shell/app/MasterFrame.h"
#include "shell/helpers/DeviceId.h"

namespace {
constexpr UINT IDS_STATIC_NOT_WRITTEN = 8454;
}  // namespace

bool CMainFrame::QueryBatteryPercent(int& percent)
{
    // The host has no handheld battery to ask: the simulated device runs on a
    // full one, which keeps the status line's gauge honest rather than empty.
    percent = 100;
    return true;
}

void CMainFrame::BatteryLevelChanged()
{
    m_batteryLevel = m_live->Timer().BatteryLevel();
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_LEVEL, 0, 0);
}

void CMainFrame::LinkStateChanged()
{
    const LinkStatusEntry& state = m_live->LinkStatus().Current();
    m_linkCode = state.code;
    m_linkShortMessage = state.shortMessage;
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_LINKSTATE, 0, 0);
}

void CMainFrame::DistributeSolution(bool toMapView)
{
    const auto record = reinterpret_cast<WPARAM>(&m_solution);
    if (const HWND target = SolutionTarget(); target && ::IsWindow(target))
        ::SendMessageW(target, UM_SOLUTION, record, 4);
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_SOLUTION, record, 4);
    if (toMapView && m_pMasterFrame)
        if (CView* map = m_pMasterFrame->FindView(kViewMap))
            map->SendMessage(UM_SOLUTION, record, 4);
    SendSolutionToCompass();
}

void CMainFrame::StartStaticRecording()
{
    m_staticRecording = true;
    m_staticStartSeconds = -1.0;
    if (m_live)
        m_live->FixRoad().ResetStaticTimes();
}

void CMainFrame::StaticWriteHeader(const SolutionRecord& record)
{
    StaticHeaderInfo info;
    info.serial = GetDeviceId();
    if (record.valid) {
        info.latitude = record.latitude;
        info.longitude = record.longitude;
        info.height = record.height;
        info.antennaHeight = m_params.m_RecordPar.AntPar.dHgt;
        info.year = record.localYear;
        info.month = record.localMonth;
        info.day = record.localDay;
        info.hour = record.localHour;
        info.minute = record.localMinute;
        info.seconds = record.localSecond;
    }
    StaticWritten(m_staticFile.WriteHeader(info) != 0);
}

void CMainFrame::StaticAppend(const uint8_t* bytes, size_t length)
{
    StaticWritten(m_staticFile.Append(bytes, length) != 0);
}

void CMainFrame::StaticWritten(bool ok)
{
    // Without a static file there is nothing that failed. Observations kept
    // while the header is still refused do not make the file whole again: the
    // refusal, said once, is not said again with every fix.
    if (ok || m_staticFile.Path().empty()) {
        if (m_staticFile.HasHeader() || m_staticFile.Path().empty())
            m_staticWriteFailed = false;
        return;
    }
    if (m_staticWriteFailed)
        return;
    m_staticWriteFailed = true;
    MessageBoxW(GetSafeHwnd(),
                FormatW(LoadStringOr(IDS_STATIC_NOT_WRITTEN, L"The static observation file could not be written:\r\n%s").c_str(),
                        MessageOnLines(m_staticFile.LastError()).c_str()),
                L"Warning", MB_OK | MB_ICONWARNING);
}

void CMainFrame::StaticElapsed(uint32_t secondsOfWeek)
{
    m_staticStartSeconds = m_live->FixRoad().StaticStart();
    if (m_hTopView)
        ::SendMessageW(m_hTopView, UM_ELAPSED, secondsOfWeek, 1);
}

void CMainFrame::PinMainWindow() { SetWindowPos(nullptr, 0, 50, 480, 538, SWP_NOZORDER); }

bool CMainFrame::AppendToCoordinateLibrary(const CorLibPoint& point)
{
    if (m_project.strDataFolder.empty())
        return false;
    CCorLib library(m_project.strDataFolder, m_project.strConfigFolder);
    const bool ok = library.AppendPoint(point);
    m_corLibError = library.LastError();
    return ok;
}
