// The frame's side of the tool screens: what it lends them (the open project,
// the north/east order) and the coordinate-library command.
#include "shell/app/MainFrame.h"

#include "shell/app/AppIds.h"
#include "tools/ToolCalcPages.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/ToolScreenHost.h"

#include <memory>

namespace {
class FrameToolScreenHost : public IToolScreenHost {
public:
    explicit FrameToolScreenHost(CMainFrame& frame) : frame_(frame) {}
    CProject& Project() override { return frame_.m_project; }
    int NEDisplayType() override { return frame_.m_params.m_UnitPar.nNEDisplayType; }
    void PinMainWindow() override { frame_.PinMainWindow(); }

private:
    CMainFrame& frame_;
};

std::unique_ptr<FrameToolScreenHost> g_toolHost;
} // namespace

void CMainFrame::InstallToolScreens()
{
    RegisterToolViews();
    g_toolHost = std::make_unique<FrameToolScreenHost>(*this);
    SetToolScreenHost(g_toolHost.get());
}

bool CMainFrame::OnToolCommand(UINT id)
{
    if (id != ID_TOOL_CORLIB)
        return false;
    CToolCoordinateLibDlg dlg(this);
    dlg.DoModal();
    return true;
}
