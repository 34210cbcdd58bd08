// The frame's side of the record screens: the record browser (Lookover), the
// export dialog (File Export) and the display filter of the data file's
// elements (Filter..., Show Filtered / UnFiltered Features).
#include "shell/app/MainFrame.h"

#include "datascreens/browse/RecordBrowseHost.h"
#include "datascreens/browse/RecordFilterDlg.h"
#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/export/DataFileExportDlg.h"
#include "mapview/MapMessages.h"
#include "platform/base/SafeWrite.h"
#include "platform/ui/Menu.h"

namespace {
constexpr UINT ID_FILE_EXPORT = 32897;
constexpr UINT ID_FILTER = 32887;
constexpr UINT ID_LOOKOVER = 33057;

class FrameRecordBrowseHost : public IRecordBrowseHost {
public:
    explicit FrameRecordBrowseHost(CMainFrame& frame) : frame_(frame) {}
    CDataFileStore& Store() override { return frame_.m_dataFile; }
    void RecomputeRecordCoords() override { frame_.RecomputeRecordCoords(); }
    bool WriteLog(const std::wstring& text) override { return frame_.m_project.WriteLog(text); }
    const RecordPar& Recording() override { return frame_.m_params.m_RecordPar; }
    int NEDisplayType() override { return frame_.m_params.m_UnitPar.nNEDisplayType; }
    const PropertyTemplate& PropertyOptions() override { return frame_.OptionList(); }
    bool EditExtProperties(CWnd* parent, std::vector<std::wstring>& values) override
    {
        return frame_.EditExtProperties(parent, values);
    }
    bool FollowInCoordinateLibrary(const std::vector<StoredPointChange>& changes, std::wstring& error) override
    {
        const CProject& project = frame_.m_project;
        if (project.strDataFolder.empty())
            return true;
        CCorLib library(project.strDataFolder, project.strConfigFolder);
        if (!library.Load())
            return true;  // no library, no copies
        for (const StoredPointChange& change : changes)
            FollowStoredPoint(library, change);
        if (library.SaveAll())
            return true;
        error = L"\r\n" + MessageOnLines(library.LastError());
        return false;
    }
    void ReadDataFileAgain() override
    {
        CDataFileStore& store = frame_.m_dataFile;
        const std::wstring path = store.FilePath();
        if (store.ReadAgain(&frame_.m_graph))
            frame_.RecomputeRecordCoords();
        else
            store.RefuseWrites(path, store.LastReadError());
    }

private:
    CMainFrame& frame_;
};
}  // namespace

void CMainFrame::ShowRecordBrowser()
{
    // A data file still being read at start: the browser opens once it is in.
    if (!WaitForDataFileRead())
        return;
    FrameRecordBrowseHost host(*this);
    CDataFileRecordLookoverDlg dlg(host, this);
    dlg.m_nViewIndex = m_recordBrowseView;
    if (dlg.DoModal() == IDOK)
        m_recordBrowseView = dlg.m_nViewIndex;
    // Deleted or renamed elements: the map shows what the file now holds.
    ApplyDisplayFilter(m_params.m_ElementFilterPar, true);
}

bool CMainFrame::ApplyDisplayFilter(const ElementFilterPar& previous, bool refreshAlways)
{
    // What the map draws depends on the filter's settings as much as on the
    // elements' flags (the shown/unshown switch changes no flag at all), so
    // the drawn sets under the old and the new filter are compared.
    std::vector<bool> before;
    for (int i = 0; i < m_dataFile.GetFeatureCount(); ++i)
        before.push_back(m_dataFile.IsDrawn(*m_dataFile.GetFeature(i), previous));
    m_dataFile.FilterFeatures(m_params.m_ElementFilterPar);
    bool changed = false;
    for (int i = 0; i < m_dataFile.GetFeatureCount(); ++i)
        changed = changed || m_dataFile.IsDrawn(*m_dataFile.GetFeature(i), m_params.m_ElementFilterPar) !=
                                 before[static_cast<size_t>(i)];
    if ((changed || refreshAlways) && m_hMapView && ::IsWindow(m_hMapView))
        ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 1);
    return changed;
}

void CMainFrame::EditDisplayFilter()
{
    CDataFileUpdateFactorFilterDlg dlg(this);
    dlg.m_filter = m_params.m_ElementFilterPar;
    if (dlg.DoModal() != IDOK)
        return;
    const ElementFilterPar previous = m_params.m_ElementFilterPar;
    m_params.m_ElementFilterPar = dlg.m_filter;
    SaveParameters();
    ApplyDisplayFilter(previous, false);
}

void CMainFrame::ExportDataFiles()
{
    CDataFileExportDlg dlg(m_project,
                           [this](double lat, double lon, double h, double& n, double& e, double& u) {
                               WgsToLocal(lat, lon, h, n, e, u);
                           },
                           this);
    dlg.DoModal();
}

bool CMainFrame::OnRecordScreenCommand(UINT id)
{
    switch (id) {
    case ID_LOOKOVER: ShowRecordLookover(); return true;
    case ID_FILE_EXPORT: ExportDataFiles(); return true;
    case ID_FILTER: EditDisplayFilter(); return true;
    default: return false;
    }
}

bool CMainFrame::UpdateRecordScreenCommand(CCmdUI* cmdUI)
{
    switch (cmdUI->m_nID) {
    case ID_LOOKOVER:
    case ID_FILE_EXPORT: cmdUI->Enable(TRUE); return true;
    case ID_FILTER: cmdUI->Enable(m_hMapView && ::IsWindow(m_hMapView)); return true;
    default: return false;
    }
}
