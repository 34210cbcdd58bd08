// The frame's side of the set-up screens: the settings the options page
// applies, the installed coordinate system, and the receiver, filter and map
// commands of the menus.
#include "shell/app/MainFrame.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/SafeWrite.h"
#include "platform/ui/Menu.h"
#include "shell/config/ConfigDialogs.h"

namespace {
constexpr UINT ID_GPS_CONNECT = 32844;
constexpr UINT ID_GPS_DISCONNECT = 32845;
constexpr UINT ID_GPS_RESET = 32846;
constexpr UINT ID_GPS_OMNISTAR = 32847;
constexpr UINT ID_RECORD_SET = 32883;
constexpr UINT ID_SHOW_FILTERED = 32885;
constexpr UINT ID_SHOW_UNFILTERED = 32886;
constexpr UINT ID_MAP_AUTO = 32889;

constexpr UINT kStrNotWritten = 1905;
}  // namespace

bool CMainFrame::ApplyGpsSettings()
{
    SerialPortPar& com = m_params.m_PublicPar.GPSCOM;
    CConfigGPSSetDlg dlg(this);
    dlg.m_nMask = m_params.m_PublicPar.GPSPar.nMarkAngle;
    dlg.m_nPort = com.nCOM;
    dlg.m_nBaud = com.nBaud;
    if (dlg.DoModal() != IDOK)
        return false;
    m_params.m_PublicPar.GPSPar.nMarkAngle = dlg.m_nMask;
    if (dlg.m_nPort != com.nCOM || dlg.m_nBaud != com.nBaud) {
        com.nCOM = dlg.m_nPort;
        com.nBaud = dlg.m_nBaud;
        if (m_gpsPort.IsOpen())
            CloseGpsPort();
        m_live->StartGpsPort();
    }
    SaveParameters();
    SendSbasAndMask();
    return true;
}

void CMainFrame::SendSbasAndMask() { m_live->Commander().SendSbasAndMask(m_live->ReceiverSettings()); }

bool CMainFrame::ApplyUnitSettings()
{
    NmeaOutputPar& out = m_params.m_UnitPar.NMEAOutputPar;
    const SerialPortPar before = out.COMPar;
    CConfigUnitSetDlg dlg(this);
    dlg.m_par = m_params.m_UnitPar;
    dlg.m_receiverPort = m_params.m_PublicPar.GPSCOM.nCOM;
    dlg.m_modulePort = m_params.m_PublicPar.GPRSCOM.nCOM;
    if (dlg.DoModal() != IDOK)
        return false;
    m_params.m_UnitPar = dlg.m_par;
    SaveParameters();
    // Only a new port or speed reopens an open output port; the main timer
    // opens a closed one and closes one no longer wanted.
    if (out.bOutput && m_nmeaPort.IsOpen() && (out.COMPar.nCOM != before.nCOM || out.COMPar.nBaud != before.nBaud)) {
        m_nmeaPort.Close();
        m_nmeaPort.Open(out.COMPar.nCOM, static_cast<DWORD>(out.COMPar.nBaud), 0, 8, 0);
    }
    return true;
}

void CMainFrame::ApplyBackColor()
{
    // The colour belongs to the map settings, which exist once a project named their file.
    if (m_graphParPath.empty())
        return;
    CConfigColorSetDlg dlg(this);
    dlg.m_color = m_graphPar.GetBackColor();
    if (dlg.DoModal() != IDOK)
        return;
    m_graphPar.SetBackColor(dlg.m_color);
    SaveParameters();
}

void CMainFrame::ApplyCoordSys(const CoordSysParams& params)
{
    CCoordSysFile file;
    file.Params() = params;
    m_project.coordSysFile.Params() = params;
    const std::wstring projectPath =
        m_project.strFolder.empty() ? std::wstring() : m_project.strFolder + L"\\" + m_project.strName + L".par";
    bool written = true;
    for (const std::wstring& path : {projectPath, file.CurrentPath()}) {
        if (path.empty() || file.Write(path, 1))
            continue;
        written = false;
        // The system in force is kept beside the file that refused it, and the box says where.
        MessageBoxW(GetSafeHwnd(),
                    KeptBesideText(LoadStringW(kStrNotWritten) + MessageOnLines(file.LastError()), file.KeepBeside(path)),
                    L"Warning", MB_OK | MB_ICONWARNING);
    }
    // The log says what the files hold: a system they do not keep is not logged as set.
    if (written && !m_project.strLogFile.empty() && m_project.WriteLog(L"Set Convert Coordinate System Parameter:") &&
        !file.Write(m_project.strLogFile, 0))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrNotWritten) + m_project.strLogFile + L" " + file.LastError(), L"Warning",
                    MB_OK | MB_ICONWARNING);
    // The fix road converts with the engine: the next fix is in the new grid.
    InstallCoordSys(params);
}

bool CMainFrame::OnConfigCommand(UINT id)
{
    switch (id) {
    case ID_GPS_CONNECT: m_live->StartGpsPort(); return true;
    case ID_GPS_DISCONNECT: CloseGpsPort(); return true;
    case ID_GPS_RESET: m_live->Commander().InitReceiver(m_live->ReceiverSettings()); return true;
    case ID_GPS_OMNISTAR: m_live->Commander().ActivateOmnistar(m_live->ReceiverSettings()); return true;
    case ID_MAP_AUTO:
        m_params.m_PublicPar.CalPar.bGraphAutoCenter = m_params.m_PublicPar.CalPar.bGraphAutoCenter ? 0 : 1;
        SaveParameters();
        return true;
    case ID_SHOW_FILTERED:
    case ID_SHOW_UNFILTERED: {
        const ElementFilterPar previous = m_params.m_ElementFilterPar;
        m_params.m_ElementFilterPar.bShowFilter = id == ID_SHOW_FILTERED ? 1 : 0;
        SaveParameters();
        ApplyDisplayFilter(previous, false);
        return true;
    }
    case ID_RECORD_SET: {
        CConfigRecordDlg dlg(this);
        dlg.m_par = m_params.m_RecordPar;
        if (dlg.DoModal() == IDOK) {
            m_params.m_RecordPar = dlg.m_par;
            SaveParameters();
        }
        return true;
    }
    default: return false;
    }
}

bool CMainFrame::UpdateConfigCommand(CCmdUI* cmdUI)
{
    const ElementFilterPar& f = m_params.m_ElementFilterPar;
    switch (cmdUI->m_nID) {
    case ID_GPS_CONNECT: cmdUI->Enable(!m_gpsPort.IsOpen()); return true;
    case ID_GPS_DISCONNECT:
    case ID_GPS_RESET:
    case ID_GPS_OMNISTAR: cmdUI->Enable(m_gpsPort.IsOpen()); return true;
    case ID_MAP_AUTO: cmdUI->SetCheck(m_params.m_PublicPar.CalPar.bGraphAutoCenter ? 1 : 0); return true;
    case ID_SHOW_FILTERED:
    case ID_SHOW_UNFILTERED: {
        const bool any = f.bByType || f.bByRecordStatus || f.bByRecentNum || f.bByName || f.bByRemark;
        cmdUI->Enable(any);
        cmdUI->SetCheck((f.bShowFilter != 0) == (cmdUI->m_nID == ID_SHOW_FILTERED) ? 1 : 0);
        return true;
    }
    default: return false;
    }
}
