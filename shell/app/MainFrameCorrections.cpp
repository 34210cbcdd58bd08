// The frame's side of the correction screens and the receiver's status pages:
// its parameter set, link, receiver port and decoder, lent through one host.
#include "shell/app/MainFrame.h"

#include "receiver/screens/ConnectDialog.h"
#include "shell/app/AppIds.h"
#include "shell/filedlg/FileDlg.h"
#include "receiver/screens/CorrectionHost.h"
#include "shell/helpers/DateTimeText.h"

namespace {
// Passes the pages' requests to the frame or its live engine and keeps no state beyond the
// reference, which must stay valid while the host is installed.
class FrameCorrectionHost : public ICorrectionHost {
public:
    explicit FrameCorrectionHost(CMainFrame& frame) : f_(frame) {}
    HWND FrameWindow() override { return f_.GetSafeHwnd(); }
    ParameterSet& Params() override { return f_.m_params; }
    bool SaveParameters() override { return f_.SaveParameters(); }
    CDataLink& Link() override { return f_.Link(); }
    // Opening goes through the live engine, whereas closing goes to the frame itself.
    bool OpenLink() override { return f_.Live().OpenCorrectionLinkNow(); }
    void CloseLink() override { f_.CloseLink(); }
    CSerialPort& GpsPort() override { return f_.m_gpsPort; }
    bool StartGpsPort() override { return f_.Live().StartGpsPort(); }
    void ApplyDiffSource() override { f_.Live().ApplyReceiverDiffSource(); }
    void SendSbasAndMask() override { f_.Live().Commander().SendSbasAndMask(f_.Live().ReceiverSettings()); }
    const SolutionRecord& Solution() override { return f_.m_solution; }
    const PositionTexts& Texts() override { return f_.Live().Texts(); }
    void SetSolutionTarget(HWND page) override { f_.SetSolutionTarget(page, true); }
    const CBinDecoder& ReceiverDecoder() override { return f_.Live().FixRoad().Decoder(); }
    std::wstring BuildDate() override
    {
        // Formatted on the first call and reused afterwards. __DATE__ is the day this source file
        // was compiled, so rebuilding other files alone does not move it.
        static const std::wstring date = FormatBuildDate(__DATE__);
        return date;
    }
    bool ApplyUnitSettings() override { return f_.ApplyUnitSettings(); }
    bool CanApplyUnitSettings() override { return true; }
    bool ChooseSaveFile(CWnd* owner, const std::wstring& filter, const std::wstring& extension,
                        std::wstring& path) override
    {
        // Cancel returns false and leaves the caller's path untouched. OK with an empty name also
        // returns false, but path has then been overwritten with the empty text.
        CFileDlg dialog(owner);
        dialog.SetSaveMode(true);
        dialog.AddFilter(filter);
        dialog.SetDefaultExt(extension);
        if (dialog.DoModal() != IDOK)
            return false;
        path = dialog.GetPathName();
        return !path.empty();
    }
    bool CanChooseFiles() override { return true; }

private:
    CMainFrame& f_;
};

// Owns the host, while SetCorrectionHost receives a raw pointer to it.
std::unique_ptr<FrameCorrectionHost> g_host;
}  // namespace

void CMainFrame::AttachCorrectionScreens(bool attach)
{
    if (attach) {
        RegisterCorrectionPages();
        g_host = std::make_unique<FrameCorrectionHost>(*this);
        SetCorrectionHost(g_host.get());
    } else if (g_host && CorrectionHost() == g_host.get()) {
        // The host is uninstalled before it is destroyed, so the registered pointer never refers
        // to a deleted object. If another host is installed, neither that one nor g_host is
        // touched.
        SetCorrectionHost(nullptr);
        g_host.reset();
    }
}

// True means the id was handled here; false leaves it to the caller.
bool CMainFrame::OnCorrectionCommand(UINT id)
{
    if (id == ID_CONNECT_EXTERNAL) {
        CConfigRealtimeConfigExtSourceConnectDlg connect(this);
        // The dialog's result is not looked at: a cancelled connection still counts as a handled
        // command.
        connect.DoModal();
        return true;
    }
    if (id == ID_DISCONNECT_EXTERNAL) {
        CloseLink();
        return true;
    }
    return false;
}
