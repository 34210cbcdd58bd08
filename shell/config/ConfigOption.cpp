/*
 * Turns clicks on the options page into settings work done through one shared host, which
 * SetConfigHost must install first. Recording, coordinate system and monitoring run their dialog
 * here and hand the result to the host on OK. GPS, units and background colour are left whole to
 * the host, and the image and DXF buttons become main-frame commands.
 */
#include "shell/config/ConfigOption.h"

#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/ui/RuntimeClass.h"
#include "receiver/screens/RealtimeDialogs.h"
#include "shell/config/ConfigDialogs.h"

namespace {

// Kept as a bare pointer and not deleted here, so the host must outlive its use or be replaced
// with null.
IConfigHost* g_host = nullptr;

constexpr int kRecord = 1073, kGps = 1096, kRealtime = 1074, kCoordSys = 1075, kUnits = 1076, kColor = 1077,
              kImages = 1078, kDxf = 1079, kMonitor = 1080;
constexpr UINT kImageFilesCommand = 32967, kDxfFilesCommand = 32979;

const CRuntimeClass kConfigOptionClass = MakeRuntimeClass<CConfigOption>(L"CConfigOption");

}  // namespace

void SetConfigHost(IConfigHost* host) { g_host = host; }
IConfigHost* ConfigHost() { return g_host; }

void RegisterConfigViews() { RegisterRuntimeClass(kConfigOptionClass); }

BOOL CConfigOption::OnEraseBkgnd(DC* dc)
{
    if (g_host)
        g_host->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

BOOL CConfigOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Without a host even the realtime button, whose case does not touch it, falls through to the
    // base class.
    if (HIWORD(wParam) != BN_CLICKED || !g_host)
        return CFormView::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case kRecord: {
        CConfigRecordDlg dlg(this);
        dlg.m_par = g_host->Parameters().m_RecordPar;
        if (dlg.DoModal() == IDOK) {
            // Only this block is written back, so changes made elsewhere in the set while the
            // dialog was up survive.
            g_host->Parameters().m_RecordPar = dlg.m_par;
            g_host->SaveParameters();
        }
        return TRUE;
    }
    case kGps: g_host->ApplyGpsSettings(); return TRUE;
    case kCoordSys: {
        CConfigCorSysDlg dlg(this);
        dlg.m_file.Params() = g_host->CurrentCoordSys();
        if (dlg.DoModal() == IDOK)
            g_host->ApplyCoordSys(dlg.m_file.Params());
        return TRUE;
    }
    case kUnits: g_host->ApplyUnitSettings(); return TRUE;
    case kColor: g_host->ApplyBackColor(); return TRUE;
    case kImages: g_host->RunFrameCommand(kImageFilesCommand); return TRUE;
    case kDxf: g_host->RunFrameCommand(kDxfFilesCommand); return TRUE;
    case kMonitor: {
        CConfigSurveilleDlg dlg(this);
        dlg.m_bSend = g_host->Parameters().m_SurveillePar.bSendRecordData;
        if (dlg.DoModal() == IDOK) {
            g_host->Parameters().m_SurveillePar.bSendRecordData = dlg.m_bSend;
            g_host->SaveParameters();
        }
        return TRUE;
    }
    case kRealtime: RunRealtimeSettings(this); return TRUE;
    default: break;
    }
    return CFormView::OnCommand(wParam, lParam);
}
