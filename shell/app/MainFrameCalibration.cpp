// The frame's side of the calibration screens: what it lends them (its
// coordinate system, the project's control-point library, the solution, the
// antenna height, the reference station), and the host side of the library:
// a solution the user keeps is installed here, so the next fix uses it.
#include "shell/app/MainFrame.h"

#include "tools/calib/CalibHost.h"
#include "tools/calib/CalibPages.h"
#include "tools/calib/ControlLibDlgs.h"

#include <memory>

namespace {
// Holds nothing but a reference to the frame, so an answer reflects the frame's state at the
// moment of the call. The frame must outlive this object.
class FrameCalibHost : public ICalibHost {
public:
    explicit FrameCalibHost(CMainFrame& frame) : frame_(frame) {}
    CoordSysParams CurrentCoordSys() override { return frame_.m_coordSys; }
    CControlLib& ControlLib() override { return frame_.m_project.controlLib; }
    std::wstring ConfigFolder() override { return frame_.m_project.strConfigFolder; }
    const SolutionRecord& Solution() override { return frame_.m_solution; }
    void SetSolutionTarget(HWND window) override { frame_.SetSolutionTarget(window, true); }
    void ReleaseSolutionTarget(HWND window) override
    {
        // A page may let go after another page has already become the target. Clearing just on a
        // match keeps the newer page receiving solutions.
        if (frame_.SolutionTarget() == window)
            frame_.SetSolutionTarget(HWND{0}, false);
    }
    double AntennaHeight() override { return frame_.m_params.m_RecordPar.AntPar.dHgt; }
    int AntennaMode() override { return frame_.m_params.m_RecordPar.AntPar.nMakesureMode; }
    void SetAntenna(double height, int mode) override
    {
        // Height and mode are changed together before the save, so the stored parameters never
        // pair a new height with an old mode.
        frame_.m_params.m_RecordPar.AntPar.dHgt = height;
        frame_.m_params.m_RecordPar.AntPar.nMakesureMode = mode;
        frame_.SaveParameters();
    }
    bool BaseStationXyz(double& x, double& y, double& z) override { return frame_.BaseMonitor().GetXYZ(x, y, z); }

private:
    CMainFrame& frame_;
};

class FrameControlLibOwner : public ControlLibOwner {
public:
    explicit FrameControlLibOwner(CMainFrame& frame) : frame_(frame) {}
    CoordSysParams CurrentCoordSys() const override { return frame_.m_coordSys; }
    // Log line, the project's and the program's coordinate-system files, the engine.
    void ApplyCoordSys(const CoordSysParams& cs) override { frame_.ApplyCoordSys(cs); }
    // Empty without a project folder. Folder D:\Jobs and name Site give D:\Jobs\Site.par, the same
    // path CMainFrame::ApplyCoordSys builds for the project's copy, so the two must change
    // together.
    std::wstring ProjectCoordSysPath() const override
    {
        const CProject& p = frame_.m_project;
        return p.strFolder.empty() ? std::wstring() : p.strFolder + L"\\" + p.strName + L".par";
    }
    void WriteLog(const std::wstring& text) override
    {
        // With no log file set, the line is dropped silently.
        if (!frame_.m_project.strLogFile.empty())
            frame_.m_project.WriteLog(text);
    }
    std::wstring LogPath() const override { return frame_.m_project.strLogFile; }
    void ShowReport(const std::vector<std::wstring>& lines, const ControlLibResultBlocks& blocks) override
    {
        // The dialog gets its lines and blocks before DoModal, which returns once the user closes
        // the report.
        CToolControlLibReportDlg dlg(&frame_);
        dlg.m_lines = lines;
        dlg.m_blocks = blocks;
        dlg.DoModal();
    }

private:
    CMainFrame& frame_;
};

// These own the two adapters. The screens and the control-point library are handed raw pointers,
// so an adapter has to stay alive while it is registered.
std::unique_ptr<FrameCalibHost> g_calibHost;
std::unique_ptr<FrameControlLibOwner> g_controlLibOwner;
} // namespace

void CMainFrame::AttachCalibrationScreens(bool attach)
{
    if (!attach) {
        // A host that someone else installed since is left in place. The adapters themselves are
        // kept here after detaching, until the next attach replaces them.
        if (g_calibHost && CalibHost() == g_calibHost.get())
            SetCalibHost(nullptr);
        m_project.controlLib.SetOwner(nullptr);
        return;
    }
    RegisterCalibViews();
    g_calibHost = std::make_unique<FrameCalibHost>(*this);
    SetCalibHost(g_calibHost.get());
    g_controlLibOwner = std::make_unique<FrameControlLibOwner>(*this);
    m_project.controlLib.SetOwner(g_controlLibOwner.get());
}
