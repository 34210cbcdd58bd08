// The main frame's project commands: New Project, Open Project and Project
// Info, and what the data-file screens reach of the frame.
#include "shell/app/MainFrame.h"

#include "datascreens/DataScreenHost.h"
#include "datascreens/ProjectDlg.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "shell/app/AppIds.h"
#include "shell/filedlg/FileDlg.h"

namespace {
constexpr UINT kStrCreateProjectFailed = 526;
constexpr UINT kStrReadProjectFailed = 587;

// The frame as the data-file screens see it.
class FrameDataScreenHost : public IDataScreenHost {
public:
    explicit FrameDataScreenHost(CMainFrame& frame) : frame_(frame) {}
    CProject& Project() override { return frame_.m_project; }
    bool NewDataFile(const std::wstring& name) override { return frame_.NewDataFile(name); }
    bool OpenDataFile(const std::wstring& name) override { return frame_.OpenDataFile(name); }
    int FeatureCount() override { return frame_.m_dataFile.GetFeatureCount(); }
    std::wstring& ProjectPlace() override { return frame_.m_params.m_PublicPar.strProjectPath; }
    void SetDataFilePage(HWND page) override { page_ = page; }
    HWND Page() const { return page_; }

private:
    CMainFrame& frame_;
    HWND page_ = 0;
};

std::unique_ptr<FrameDataScreenHost> g_host;
} // namespace

void CMainFrame::InstallDataScreens()
{
    RegisterDataScreens();
    g_host = std::make_unique<FrameDataScreenHost>(*this);
    SetDataScreenHost(g_host.get());
    InstallTemplateManager();
}

HWND CMainFrame::DataFilePage() const { return g_host ? g_host->Page() : HWND{0}; }

bool CMainFrame::OnProjectCommand(UINT id)
{
    switch (id) {
    case ID_NEW_PROJECT: NewProject(); return true;
    case ID_OPEN_PROJECT: OpenProject(); return true;
    case ID_PROJECT_INFO: ShowProjectInfo(); return true;
    default: return false;
    }
}

void CMainFrame::RefreshDataFilePage()
{
    SwitchToView(kViewNewDataFile);
    if (HWND page = DataFilePage())
        ::SendMessageW(page, kViewRefreshMessage, 0, 4);
}

void CMainFrame::NewProject()
{
    CDataFileProjectDlg dlg(this);
    dlg.m_bNewProject = 1;
    if (dlg.DoModal() != IDOK)
        return;
    const std::wstring previous = m_project.info.strFullPathName;
    if (!m_project.Create(dlg.m_info)) {
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrCreateProjectFailed), LoadStringW(IDS_ERROR), MB_OK | MB_ICONERROR);
        // The project that was open before stays the open one.
        if (m_project.info.strFullPathName.empty() && !previous.empty())
            m_project.Open(previous);
        return;
    }
    SaveParameters();
    // The new project's system, edited on a copy; Cancel keeps the one it was created with.
    CConfigCorSysDlg editor(this);
    editor.m_file.Params() = m_project.coordSysFile.Copy();
    if (editor.DoModal() == IDOK)
        ApplyCoordSys(editor.m_file.Copy());
    RefreshDataFilePage();
}

void CMainFrame::OpenProject()
{
    CFileDlg files(this);
    files.AddFilter(L"*.plp");
    files.SetShowAllFiles(false);
    files.SetSaveMode(false);
    files.SetDefaultExt(L".plp");
    if (files.DoModal() != IDOK)
        return;
    const std::wstring path = files.GetPathName();
    CProject picked;
    if (!picked.LoadInfo(path)) {
        AfxMessageBox(LoadStringW(kStrReadProjectFailed), MB_OK | MB_ICONERROR);
        return;
    }
    CDataFileProjectDlg show(this);
    show.m_bNewProject = 0;
    show.m_info = picked.info;
    if (show.DoModal() != IDOK)
        return;
    const std::wstring previous = m_project.info.strFullPathName;
    if (!m_project.Open(path)) {
        if (m_project.info.strFullPathName.empty() && !previous.empty())
            m_project.Open(previous);
        return;
    }
    // A project whose own file could not be read runs on the kept system, already
    // installed; its file stays as it is until a system is confirmed.
    if (!m_project.CoordSysKept())
        ApplyCoordSys(m_project.coordSysFile.Copy());
    RefreshDataFilePage();
}

void CMainFrame::ShowProjectInfo()
{
    CDataFileProjectInfoDlg dlg(this);
    dlg.DoModal();
}
