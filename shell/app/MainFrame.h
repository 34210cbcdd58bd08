// The program's main window: owner of the run-time state (parameter set,
// project, data file, static observation file, coordinate engine, ports) and
// of the three fixed rows: status line, sub-menu bar, content frame.
#pragma once

#include "datascreens/record/RecordHost.h"
#include "datastore/DataFileStore.h"
#include "datastore/Project.h"
#include "datastore/PropertyTemplate.h"
#include "datastore/StaticDataFile.h"
#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"
#include "mapview/engine/Graph.h"
#include "mapview/screens/MapHost.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Input.h"
#include "receiver/SerialPort.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/ServerSocket.h"
#include "receiver/pages/LiveSource.h"
#include "shell/app/SplitterWndEx.h"
#include "shell/config/ConfigOption.h"
#include "shell/live/AutoRecording.h"
#include "shell/live/LiveEngine.h"
#include "shell/settings/ParameterSet.h"
#include "tools/nav/NavEngine.h"

#include <array>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CTopView;
class CSubMenuView;
class CMasterFrame;
class CToolCompassDlg;
class CCmdUI;

class CMainFrame : public CFrameWnd,
                   public ProjectHost,
                   public ILiveFrame,
                   public ILiveSource,
                   public IConfigHost,
                   public IMapHost,
                   public IRecordHost,
                   private IAutoRecordingHost {
public:
    // Sets the defaults, opens the last or the default project and loads its parameter set.
    CMainFrame();
    ~CMainFrame() override;

    // The one main frame of the program (null before it exists and after it is gone).
    static CMainFrame* Get();

    // The default project, relative to the device root.
    static constexpr const wchar_t* kDefaultProjectPath = L"Application Data\\PLProject\\PLProject.plp";
    // The last-project file under the settings folder, and its key.
    static std::wstring LastProjectFilePath();
    static constexpr const wchar_t* kLastProjectKey = L"PelagorLastProjectFullName";

    // Last-project file: reads the path into LastProjectPath(), CR and LF removed; false when it does not open.
    bool LoadLastProject();
    void SaveLastProject(const std::wstring& path) override;
    // The program's own lists and templates, saved after the user changed them: a
    // refusal keeps them beside their file and says where in a "Warning" box.
    bool SaveBackgroundList(const BackgroundFileList& list, const std::wstring& path);
    bool SaveTemplates(HWND owner);
    const std::wstring& LastProjectPath() const { return m_strLastProject; }

    // Data files of the current project.
    bool NewDataFile(const std::wstring& name) override;
    bool OpenDataFile(const std::wstring& name) override;
    // Data files at least this large are read on a worker thread: at start with
    // the window shown meanwhile, from the menu with the window answering.
    static inline uint64_t s_readInBackgroundFrom = 1u << 20;
    // Skipped while the data file is still being read: done once it is taken in.
    void RecomputeRecordCoords();
    // Degrees and metres in, grid metres out, in the installed coordinate system.
    void WgsToLocal(double latDeg, double lonDeg, double h, double& north, double& east, double& up) override;

    // Parameter set of the current project's Config folder.
    bool SaveParameters() override;
    void LoadParameters() override;

    // Project commands (MainFrameProjects.cpp): New Project, Open Project, Project Info.
    void NewProject();
    void OpenProject();
    void ShowProjectInfo();
    // Record screens (MainFrameRecords.cpp): the record browser, File Export, the display filter.
    void ShowRecordBrowser();
    void ExportDataFiles();
    void EditDisplayFilter();
    // Gives the data file the display filter; true when the elements the map draws changed
    // from those `previous` let through. The map view is refreshed on a change, or always when asked.
    bool ApplyDisplayFilter(const ElementFilterPar& previous, bool refreshAlways);
    // The extended-property editor of the record screens; false when cancelled.
    bool EditExtProperties(CWnd* parent, std::vector<std::wstring>& values);
    // The data-file page, once it has been shown (0 before).
    HWND DataFilePage() const;

    // View switching and the sub-menu bar.
    BOOL SwitchToView(int viewId);
    void SendSubMenu(WPARAM wParam, LPARAM lParam);
    int LastView(int slot) const { return m_lastView.at(static_cast<size_t>(slot)); }
    void SetLastView(int slot, int viewId) { m_lastView.at(static_cast<size_t>(slot)) = viewId; }

    // Steps of the orderly exit, in the order Exit calls them.
    virtual void CloseGpsPort();
    virtual void CloseLink();
    virtual void CloseNmeaPort();
    virtual void RemoveKeyboardHook();
    // Asks "Make Sure to Exit?" and, on OK, runs the orderly exit.
    void ConfirmExit();
    // Closes the ports, the link and the hook, then posts the quit message with the exit code.
    void OrderlyExit();
    // Vertices the card refused while recording: written to the data file, or
    // kept beside it, and said.
    void SaveHeldVertices();

    // Windows that register themselves with the frame.
    void SetTopViewWnd(HWND hwnd) { m_hTopView = hwnd; }
    void SetSubMenuWnd(HWND hwnd) { m_hSubMenu = hwnd; }
    void SetMasterFrame(CMasterFrame* frame) { m_pMasterFrame = frame; }
    void SetSolutionTarget(HWND hwnd, bool active);
    HWND SolutionTarget() const { return m_solutionTargetActive ? m_hSolutionTarget : HWND{0}; }

    // The live roads: the one-second schedule, the receiver's fixes and the corrections.
    CLiveEngine& Live() { return *m_live; }
    CDataLink& Link() { return m_live->Link(); }
    CServerSocket& PositionServer() { return m_live->PositionServer(); }

    CTopView* TopView() const { return m_pTopView; }
    CSubMenuView* SubMenuView() const { return m_pSubMenuView; }
    CMasterFrame* MasterFrame() const { return m_pMasterFrame; }
    CSplitterWndEx& Splitter() { return m_splitter; }

    // ProjectHost.
    void InstallCoordSys(const CoordSysParams& params) override;
    PropertyTemplate& OptionList() override { return m_optionList; }
    void SetOptionListPath(const std::wstring& path) override { m_optionListPath = path; }
    void SetGraphParPath(const std::wstring& path, bool load) override;
    void RefreshMapForProject() override;
    void LoadBackgroundLists(const std::wstring& imageListFile, const std::wstring& backgroundSetFile) override;
    std::wstring DataFileReadError() override { return m_dataFile.LastReadError(); }

    // Storing points (MainFrameRecording.cpp): the hardware keys, the store
    // command, the record look-over and automatic recording.
    void OnHardwareKey(WPARAM message, LPARAM scanCode);
    // A key the keyboard hook heard: handed to the frame's window as UM_HWKEY, or,
    // while the window is not there yet (a box of the start is up), held for it.
    void HearKey(WPARAM message, DWORD scanCode);
    // The scan code of a store or look-over key that waits for the modal dialogs to close, or 0.
    DWORD WaitingKey() const { return m_waitingKey; }
    BOOL StorePoint();
    void ShowRecordLookover();
    // The dialog that picks the element a stored point updates; false when cancelled.
    bool ChooseElementToUpdate(int32_t& id) override;
    const std::vector<DWORD>& RecentKeys() const { return m_recentKeys; }
    bool HardwareKeysEnabled() const { return m_hwKeysEnabled; }
    CAutoRecording& AutoRecorder() { return m_autoRecording; }

    // IRecordHost (Parameters, SaveParameters, OptionList and
    // AppendToCoordinateLibrary are shared with the other hosts).
    CDataFileStore& DataFile() override { return m_dataFile; }
    CStaticDataFile& StaticFile() override { return m_staticFile; }
    CGraph* MapDisplay() override { return &m_graph; }
    std::wstring OptionListPath() override { return m_optionListPath; }
    PropertyTemplateList& ExtTemplates() override { return m_project.templates; }
    std::vector<std::wstring>& LastExtValues() override { return m_lastExtValues; }
    void SetRecordDialog(HWND dialog) override;
    HWND RecordDialog() const { return m_hRecordDialog; }
    void StartAutoRecording(const SolutionRecord& lastStored) override;
    bool AutoRecording() override { return m_autoRecording.Active(); }
    void RefreshMapRecords() override;
    void ConfirmAntennaHeight() override;
    SolutionRecord& SolutionToStore() override { return m_solutionToStore; }
    void RecordStored(const CFeature& feature) override;

    // Run-time state the screens reach.
    ParameterSet m_params;
    CProject m_project;
    CDataFileStore m_dataFile;
    CStaticDataFile m_staticFile;
    CGeodesy m_geodesy;
    CoordSysParams m_coordSys;
    // Counts the changes of the installed coordinate system: a grid computed on
    // a worker in an older one is computed again once taken in.
    uint64_t m_gridVersion = 0;
    CSerialPort m_gpsPort;
    CSerialPort m_nmeaPort;
    // The correction link's state as the status line shows it: a code and a short text.
    int m_linkCode = 113;
    SolutionRecord m_solution;
    std::wstring m_linkShortMessage;
    int m_batteryLevel = 100;
    // Set when a data file is created or opened: raw observations then go to the static file.
    bool m_staticRecording = false;
    double m_staticStartSeconds = 0.0;
    HHOOK m_keyboardHook = 0;

    // ILiveFrame (WgsToLocal above).
    HWND FrameWindow() override { return GetSafeHwnd(); }
    void InstallKeyboardHook() override;
    bool QueryBatteryPercent(int& percent) override;
    void BatteryLevelChanged() override;
    void LinkStateChanged() override;
    void SendSolutionToRecordDialog() override;
    void RunAutomaticRecording() override;
    void DistributeSolution(bool toMapView) override;
    bool StaticRecordingOn() override { return m_staticRecording; }
    bool StaticHasHeader() override { return m_staticFile.HasHeader(); }
    void StaticWriteHeader(const SolutionRecord& record) override;
    void StaticAppend(const uint8_t* bytes, size_t length) override;
    void StaticElapsed(uint32_t secondsOfWeek) override;

    // ILiveSource, for the status pages.
    const PositionTexts& Texts() override { return m_live->Texts(); }
    const SolutionRecord& Solution() override { return m_solution; }
    CBaseMonitor& BaseMonitor() override { return m_live->BaseMonitor(); }
    int ElevationMask() override { return m_params.m_PublicPar.GPSPar.nMarkAngle; }
    void SetSolutionTarget(HWND page) override { SetSolutionTarget(page, true); }
    void PinMainWindow() override;
    bool AppendToCoordinateLibrary(const CorLibPoint& point) override;
    std::wstring CoordinateLibraryError() override { return m_corLibError; }

    // IConfigHost: the options page's settings, applied (MainFrameConfig.cpp).
    ParameterSet& Parameters() override { return m_params; }
    bool ApplyGpsSettings() override;
    bool ApplyUnitSettings() override;
    void ApplyBackColor() override;
    CoordSysParams CurrentCoordSys() const override { return m_coordSys; }
    void ApplyCoordSys(const CoordSysParams& params) override;
    void RunFrameCommand(UINT id) override { SendMessage(WM_COMMAND, id, 0); }
    // The receiver's elevation mask, then its save command and the SBAS choice.
    void SendSbasAndMask();

    // IMapHost: the map view's view of the frame (MainFrameMap.cpp).
    CGraph* MapEngine() override { return &m_graph; }
    GraphPar* MapSettings() override { return &m_graphPar; }
    bool MapAutoCenter() override;
    void SetMapViewActive(bool active) override { m_mapViewActive = active; }
    bool MapViewActive() override { return m_mapViewActive; }
    void SetMapViewWindow(HWND view) override { m_hMapView = view; }
    HWND RecordCountWindow() override;
    CoordSysParams MapCoordSys() override;
    ElementFilterPar DisplayFilter() override;
    CDataFileStore& OpenDataFile() override { return m_dataFile; }
    BackgroundFileList& BackgroundFiles() override { return m_backgroundFiles; }
    BackgroundFileList& ImageFiles() override { return m_imageFiles; }
    void ShowMapProblem(const std::wstring& text) override;
    // The map's view settings and engine: one each for the whole run.
    GraphPar m_graphPar;
    CGraph m_graph;
    BackgroundFileList m_backgroundFiles;
    BackgroundFileList m_imageFiles;

    // Navigation (MainFrameNavigation.cpp): the one engine, the Target command, the compass window.
    CNavEngine m_navEngine;
    void ChooseTargets();
    // Opens the compass window, or closes the open one.
    void ToggleCompass();
    CToolCompassDlg* CompassDialog() const { return m_pCompassDlg; }
    // "Target: name" for the sub-menu bar, empty without a target.
    std::wstring NavTargetText() const;
    // A library point given by latitude and longitude placed in the installed grid; false when it cannot be.
    bool PlaceNavTarget(StakeTarget& target);
    // After a change of the coordinate system: every such target placed in the new grid.
    void PlaceNavTargetsAgain();

protected:
    int OnCreate(CREATESTRUCTW* cs) override;
    BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnUpdateCommandUI(CCmdUI* cmdUI) override;
    void OnTimer(uintptr_t id) override;
    void OnClose() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OpenStartupProject();
    // The data file read at start was taken in (or failed): grid coordinates and
    // the display filter now; what must be said waits for UM_DATAFILEREAD.
    // `gridVersion` is the coordinate system's version the worker computed the
    // grid in: the grid is computed again when it was changed meanwhile.
    void DataFileTakenIn(bool ok, const std::wstring& path, uint64_t gridVersion);
    // For a read on a worker: the records' grid coordinates computed there, in
    // a copy of the coordinate system installed now.
    std::function<void(CDataFileStore&)> GridOnWorker() const;
    void OnDataFileRead();
    // A large data file opened from the menu: read on a worker while the window
    // answers; true once the store holds it.
    bool ReadDataFileAnswering(const std::wstring& sog);
    // Waits for the data file's read on the worker in the "Read File" window (the
    // file and how much of it is read), as the map's backgrounds are waited for;
    // false when the program is ending meanwhile.
    bool WaitForDataFileRead();
    // Tells of the lines of the open data file that gave no record.
    void SayUnreadLines(const std::wstring& path);
    // Lends the data-file screens the project and the data-file services.
    void InstallDataScreens();
    void InstallToolScreens();
    // The calibration screens' host and the control-point library's owner.
    void AttachCalibrationScreens(bool attach);
    bool OnProjectCommand(UINT id);
    void RefreshDataFilePage();
    void EnableExpansionUart();
    void SayRegistryDamage();
    bool ValidDataFileBase(const std::wstring& name, std::wstring& base) const;
    void StartStaticRecording();
    // The frame's own commands of the set-up screens and the receiver menu; false when not one of them.
    bool OnConfigCommand(UINT id);
    // Tool commands (MainFrameTools.cpp): the coordinate library.
    bool OnToolCommand(UINT id);
    bool OnRecordScreenCommand(UINT id);
    bool UpdateRecordScreenCommand(CCmdUI* cmdUI);
    bool UpdateConfigCommand(CCmdUI* cmdUI);
    void InstallMap();
    // The map menu's commands, sent on to the map view; false when not one of them.
    bool OnMapCommand(UINT id);
    void EditBackgroundFiles();
    void EditImageFiles();
    // The correction screens' host, and the link commands of the status menu.
    void AttachCorrectionScreens(bool attach);
    bool OnCorrectionCommand(UINT id);
    void InstallNavigation();
    void RemoveNavigation();
    bool OnNavCommand(UINT id);
    bool UpdateNavCommand(CCmdUI* cmdUI);
    void CloseCompass();
    void SendSolutionToCompass();
    // Data Save; false when not that.
    bool OnRecordCommand(UINT id);
    // The recording settings' extended attributes open the template manager.
    void InstallTemplateManager();
    bool UpdateRecordCommand(CCmdUI* cmdUI);
    // IAutoRecordingHost: the current feature of the open data file.
    bool HasCurrentFeature() override { return m_dataFile.CurrentFeature() != nullptr; }
    int AddEpoch(const SolutionRecord& record) override;
    void StampStaticHeader(const std::wstring& text, double antennaHeight, int epochs) override;
    void DrawCurrentFeature() override;
    bool HasEnoughEpochs() override { return m_dataFile.epochBuffer.HasEnoughEpochs(); }
    int StoreVertex() override;
    void RecordingStopped() override;
    void EndAutoRecording();

    std::wstring m_strLastProject;
    // While the start falls back to the default project because the last one could
    // not be opened now: the last project's name stays stored for the next start.
    bool m_keepLastProjectName = false;
    std::wstring m_optionListPath;
    std::wstring m_graphParPath;
    std::wstring m_imageListFile;
    std::wstring m_backgroundSetFile;
    PropertyTemplate m_optionList;
    std::array<int, 7> m_lastView{{11, 11, 21, 31, 41, 51, 61}};
    // The record browser reopens in the view it was closed in.
    int m_recordBrowseView = 0;

    CSplitterWndEx m_splitter;
    CTopView* m_pTopView = nullptr;
    CSubMenuView* m_pSubMenuView = nullptr;
    CMasterFrame* m_pMasterFrame = nullptr;
    HWND m_hTopView = 0;
    HWND m_hSubMenu = 0;
    HWND m_hSolutionTarget = 0;
    HWND m_hMapView = 0;
    bool m_mapViewActive = false;
    bool m_solutionTargetActive = false;
    CToolCompassDlg* m_pCompassDlg = nullptr;
    // Hardware keys act only while no record screen is open.
    bool m_hwKeysEnabled = true;
    std::vector<DWORD> m_recentKeys;
    // A key that opens a screen waits while a modal dialog (or a menu, or a wait) is up.
    DWORD m_waitingKey = 0;
    // Keys heard before the window was made, in order, until it takes them.
    std::mutex m_keysHeldMutex;
    std::vector<std::pair<WPARAM, DWORD>> m_keysHeld;
    bool m_keysToWindow = false;
    void OpenKeyScreen(DWORD scan);
    void OnEnable(BOOL enable) override;
    HWND m_hRecordDialog = 0;
    SolutionRecord m_solutionToStore;
    std::vector<std::wstring> m_lastExtValues;
    CAutoRecording m_autoRecording{*this};
    // A failed automatic write is said once, until a write succeeds again.
    bool m_autoWriteFailed = false;
    // Likewise for the static observation file, written on every observation.
    bool m_staticWriteFailed = false;
    std::wstring m_corLibError;  // why the last copy into the coordinate library failed
    void StaticWritten(bool ok);
    // Set while the start opens its project: a large data file is read on a worker.
    bool m_readInBackground = false;
    // The data file read at start that was taken in and is yet to be told about,
    // and whether its read failed.
    std::wstring m_dataFileToSay;
    bool m_dataFileReadFailed = false;

    // Last of the members: it works on the ports, the parameter set and the
    // solution above, so it is destroyed first.
    std::unique_ptr<CLiveEngine> m_live;
};
