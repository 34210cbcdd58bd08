// The main frame's side of the map: the one view-settings object and map engine,
// the project's background lists, the map commands, and what the map view asks.
#include "mapview/MapMessages.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/GraphImageSetDlg.h"
#include "mapview/screens/GraphView.h"
#include "platform/base/Resources.h"
#include "platform/base/MessageBox.h"
#include "platform/base/SafeWrite.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/helpers/FileNotRead.h"
#include "shell/app/TopView.h"

namespace {

// Map menu commands and the code each sends to the map view.
struct MapCommand {
    UINT id;
    WPARAM code;
};
constexpr MapCommand kMapCommands[] = {
    {32822, 1},  // Zoom In
    {32823, 2},  // Zoom Out
    {32874, 3},  // Zoom All
    {32824, 5},  // Move
    {32821, 7},  // Select
    {32828, 8},  // Distance
};

constexpr UINT kDxfFilesCommand = 32979;
constexpr UINT kImageFilesCommand = 32967;
constexpr UINT IDS_BACKGROUNDS_NOT_SAVED = 7116;

}  // namespace

void CMainFrame::InstallMap()
{
    m_graph.SetGraphPar(&m_graphPar);
    RegisterMapView();
    SetMapHost(this);
}

void CMainFrame::SetGraphParPath(const std::wstring& path, bool load)
{
    m_graphParPath = path;
    m_graphPar.SetFilePath(path);
    if (load) m_graphPar.Load();
}

void CMainFrame::RefreshMapForProject()
{
    if (m_hMapView && ::IsWindow(m_hMapView)) ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 1);
}

void CMainFrame::LoadBackgroundLists(const std::wstring& imageListFile, const std::wstring& backgroundSetFile)
{
    m_imageListFile = imageListFile;
    m_backgroundSetFile = backgroundSetFile;
    // A project without a list (or whose list cannot be read) has no backgrounds,
    // never the previous project's.
    if (!ReadBackgroundSetFile(m_backgroundFiles, backgroundSetFile)) {
        m_backgroundFiles.items.clear();
        WarnIfFileNotRead(backgroundSetFile);
    }
    if (!ReadImageListFile(m_imageFiles, imageListFile)) {
        m_imageFiles.items.clear();
        WarnIfFileNotRead(imageListFile);
    }
    if (m_hMapView && ::IsWindow(m_hMapView)) ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 5);
}

bool CMainFrame::OnMapCommand(UINT id)
{
    if (id == kDxfFilesCommand) {
        EditBackgroundFiles();
        return true;
    }
    if (id == kImageFilesCommand) {
        EditImageFiles();
        return true;
    }
    for (const MapCommand& c : kMapCommands) {
        if (c.id != id) continue;
        if (m_hMapView && ::IsWindow(m_hMapView)) ::SendMessageW(m_hMapView, UM_MAPCOMMAND, c.code, 0);
        return true;
    }
    return false;
}

HWND CMainFrame::RecordCountWindow() { return m_hTopView; }

CoordSysParams CMainFrame::MapCoordSys() { return m_coordSys; }

ElementFilterPar CMainFrame::DisplayFilter() { return m_params.m_ElementFilterPar; }

bool CMainFrame::MapAutoCenter() { return m_params.m_PublicPar.CalPar.bGraphAutoCenter != 0; }

void CMainFrame::ShowMapProblem(const std::wstring& text) { AfxMessageBox(text, MB_OK | MB_ICONWARNING); }

bool CMainFrame::SaveBackgroundList(const BackgroundFileList& list, const std::wstring& path)
{
    // A refusal keeps the list beside the file, and the box says where.
    std::wstring reason, copy;
    if (WriteBackgroundSetFile(list, path, &reason, &copy))
        return true;
    AfxMessageBox(KeptBesideText(LoadStringW(IDS_BACKGROUNDS_NOT_SAVED) + L"\r\n" + MessageOnLines(reason), copy),
                  MB_OK | MB_ICONWARNING);
    return false;
}

void CMainFrame::EditBackgroundFiles()
{
    // The dialog edits the list in place; Cancel puts the list back as it was.
    const BackgroundFileList before = m_backgroundFiles;
    CGraphDXFDlg dialog(m_backgroundFiles, this);
    if (dialog.DoModal() != IDOK) {
        m_backgroundFiles = before;
        return;
    }
    SaveBackgroundList(m_backgroundFiles, m_backgroundSetFile);
    if (m_hMapView && ::IsWindow(m_hMapView)) ::SendMessageW(m_hMapView, UM_MAPCOMMAND, 28, 0);
}

void CMainFrame::EditImageFiles()
{
    // As with the background files: Cancel puts the list back as it was.
    const BackgroundFileList before = m_imageFiles;
    CGraphImageSetDlg dialog(m_imageFiles, this);
    if (dialog.DoModal() != IDOK) {
        m_imageFiles = before;
        return;
    }
    SaveBackgroundList(m_imageFiles, m_imageListFile);
    if (m_hMapView && ::IsWindow(m_hMapView)) ::SendMessageW(m_hMapView, UM_MAPCOMMAND, 27, 0);
}
