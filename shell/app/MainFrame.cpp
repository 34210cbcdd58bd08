#include "shell/app/MainFrame.h"

#include "shell/config/ConfigDialogs.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Registry.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Clock.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Screen.h"
#include "datascreens/DataScreenHost.h"
#include "mapview/MapMessages.h"
#include "receiver/PeripheralPower.h"
#include "shell/app/AppIds.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"
#include "shell/helpers/ProgramFolders.h"
#include "shell/settings/ParamFile.h"
#include "tools/ToolScreenHost.h"

namespace {
CMainFrame* g_mainFrame = nullptr;

// Row classes of the splitter, made by name as the splitter makes its views.
const CRuntimeClass kTopViewClass = MakeRuntimeClass<CTopView>(L"CTopView");
const CRuntimeClass kSubMenuViewClass = MakeRuntimeClass<CSubMenuView>(L"CSubMenuView");
const CRuntimeClass kMasterFrameClass{L"CMasterFrame", []() -> CWnd* { return new CMasterFrame; }};

constexpr int kRowHeight = 44;
constexpr UINT IDS_SETTINGS_DAMAGED_KEPT = 8455, IDS_SETTINGS_DAMAGED = 8456;
constexpr UINT kStrLastProjectNotSaved = 8475;
}  // namespace

CMainFrame* CMainFrame::Get() { return g_mainFrame; }

CMainFrame::CMainFrame() : m_project(this), m_dataFile(&m_params.m_RecordPar)
{
    g_mainFrame = this;
    // The keys are heard from the start on: one pressed while a box of the start
    // is up waits for the window, and its screen opens once nothing is over it.
    InstallKeyboardHook();
    InstallMap();
    m_linkShortMessage = LoadStringW(IDS_DISCONNECTED);
    SetDefaultParameters(m_params);
    SetDefaultNavPointFilter(m_params.m_NavStaketoutPointDisplayFilterPar);
    m_strLastProject.clear();
    m_readInBackground = true;
    OpenStartupProject();
    m_readInBackground = false;
    InstallCoordSys(m_project.coordSysFile.Copy());
    LoadParameters();
    m_live = std::make_unique<CLiveEngine>(
        *this, LiveFrameState{m_params, m_gpsPort, m_nmeaPort, m_geodesy, m_coordSys, m_solution});
    RegisterLiveStatusPages();
    SetLiveSource(this);
    InstallDataScreens();
    InstallToolScreens();
    AttachCalibrationScreens(true);
    RegisterConfigViews();
    SetConfigHost(this);
    AttachCorrectionScreens(true);
    InstallNavigation();
}

CMainFrame::~CMainFrame()
{
    if (LiveSource() == this)
        SetLiveSource(nullptr);
    SetDataScreenHost(nullptr);
    SetToolScreenHost(nullptr);
    AttachCalibrationScreens(false);
    SetTemplateManagerRunner(nullptr);
    if (ConfigHost() == this)
        SetConfigHost(nullptr);
    AttachCorrectionScreens(false);
    RemoveNavigation();
    CMainFrame::RemoveKeyboardHook();
    m_gpsPort.Close();
    m_nmeaPort.Close();
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

namespace {

// A project file beside its Data folder: a project that a passing fault kept from
// opening, not a name that leads nowhere or to something else.
bool IsProjectStillThere(const std::wstring& stored)
{
    const std::wstring path = Trimmed(stored);
    const size_t slash = path.find_last_of(L'\\');
    if (path.size() <= 4 || slash == std::wstring::npos || CompareNoCase(path.substr(path.size() - 4), L".plp") != 0)
        return false;
    const DWORD file = GetFileAttributesW(path), data = GetFileAttributesW(path.substr(0, slash) + L"\\Data");
    return file != INVALID_FILE_ATTRIBUTES && !(file & FILE_ATTRIBUTE_DIRECTORY) && data != INVALID_FILE_ATTRIBUTES &&
           (data & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void CMainFrame::OpenStartupProject()
{
    // The default project is tried once, however it is reached.
    auto sameAsDefault = [](std::wstring path) {
        path = Trimmed(path);
        if (!path.empty() && path.front() == L'\\')
            path.erase(0, 1);
        return CompareNoCase(path, kDefaultProjectPath) == 0;
    };
    const bool hadLast = LoadLastProject() && !sameAsDefault(m_strLastProject);
    if (hadLast && m_project.Open(m_strLastProject))
        return;
    // The last project is still there but could not be opened now (its data file
    // unreadable, the project in use): this session records into the default
    // project, which the open's box has said, and the next start tries the last
    // project again instead of opening the default one without a word.
    m_keepLastProjectName = hadLast && IsProjectStillThere(m_strLastProject);
    // A damaged project file, the last project's or this one's, is mended by
    // Open: making the project anew would write over it and refuse the data
    // file that is still there.
    if (!m_project.Open(kDefaultProjectPath))
        m_project.OpenDefault(kDefaultProjectPath);
    m_keepLastProjectName = false;
}

std::wstring CMainFrame::LastProjectFilePath() { return FormatW(L"%s\\PelagorSystem", kSettingsFolder); }

bool CMainFrame::LoadLastProject()
{
    CParamFile file;
    if (!file.Load(LastProjectFilePath()))
        return false;
    std::wstring value;
    file.ReadString(kLastProjectKey, value);
    std::erase_if(value, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    m_strLastProject = value;
    return true;
}

void CMainFrame::SaveLastProject(const std::wstring& path)
{
    if (m_keepLastProjectName)
        return;
    m_strLastProject = path;
    // A refusal keeps the name beside the file, and the box says where.
    const SettingsSave saved =
        SaveSettingsFile(LastProjectFilePath(), [&path](CParamFile& file) { file.WriteString(kLastProjectKey, path); });
    if (!saved.ok)
        MessageBoxW(GetSafeHwnd(),
                    KeptBesideText(FormatW(LoadStringOr(kStrLastProjectNotSaved,
                                                        L"The name of the last project could not be saved:\r\n%s")
                                               .c_str(),
                                           MessageOnLines(saved.reason).c_str()),
                                   saved.copy),
                    L"Warning", MB_OK | MB_ICONWARNING);
}

bool CMainFrame::SaveParameters()
{
    return m_project.strConfigFolder.empty() ? false : ::SaveParameters(m_params, m_project.strConfigFolder);
}

void CMainFrame::LoadParameters()
{
    if (!m_project.strConfigFolder.empty())
        ::LoadParameters(m_params, m_project.strConfigFolder);
    // A project opens its data file before its settings are read: the display
    // filter it saved applies only now, and the map shows what it lets through.
    // A data file still being read gets it once it is taken in.
    if (!m_dataFile.LoadPending())
        m_dataFile.FilterFeatures(m_params.m_ElementFilterPar);
    if (m_hMapView && ::IsWindow(m_hMapView))
        ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 1);
}

void CMainFrame::InstallCoordSys(const CoordSysParams& params)
{
    // The same system installed again (as the start does after the project's
    // own install) leaves a grid computed meanwhile on a worker standing.
    if (!(params == m_coordSys))
        ++m_gridVersion;
    m_coordSys = params;
    m_geodesy.Load(params);
    // What is shown in the grid follows it: the stored records, the map and the targets.
    RecomputeRecordCoords();
    if (m_hMapView && ::IsWindow(m_hMapView))
        ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 1);
    PlaceNavTargetsAgain();
}

void CMainFrame::SetSolutionTarget(HWND hwnd, bool active)
{
    m_hSolutionTarget = hwnd;
    m_solutionTargetActive = active;
}

int CMainFrame::OnCreate(CREATESTRUCTW* cs)
{
    // The rows' menu buttons take the main window as the owner of their menus
    // when they are made, so it must be known before the client is created.
    AfxSetMainWnd(this);
    const int created = CFrameWnd::OnCreate(cs);
    // The data file read at start is told about once the window is there.
    const HWND self = GetSafeHwnd();
    {
        // The keys heard meanwhile come first, in their order.
        std::lock_guard lock(m_keysHeldMutex);
        for (const auto& [message, scan] : m_keysHeld)
            PostMessageW(self, UM_HWKEY, message, static_cast<LPARAM>(scan));
        m_keysHeld.clear();
        m_keysToWindow = true;
    }
    if (m_dataFile.LoadPending())
        m_dataFile.NotifyWhenRead([self] { PostMessageW(self, UM_DATAFILEREAD, 0, 0); });
    else if (!m_dataFileToSay.empty())
        PostMessageW(self, UM_DATAFILEREAD, 0, 0);
    return created;
}

BOOL CMainFrame::OnCreateClient(CREATESTRUCTW*, CCreateContext* context)
{
    if (!m_splitter.CreateStatic(this, 3, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    const int width = RectWidth(client);
    if (!m_splitter.CreateView(0, 0, &kTopViewClass, SIZE{width, kRowHeight}, context) ||
        !m_splitter.CreateView(1, 0, &kSubMenuViewClass, SIZE{width, kRowHeight}, context) ||
        !m_splitter.CreateView(2, 0, &kMasterFrameClass, SIZE{width, 200}, context))
        return FALSE;
    m_pTopView = dynamic_cast<CTopView*>(m_splitter.GetPane(0, 0));
    m_pSubMenuView = dynamic_cast<CSubMenuView*>(m_splitter.GetPane(1, 0));
    SetActiveView(m_pTopView);
    EnableExpansionUart();
    SayRegistryDamage();
    SetTimer(kMainTimerId, kMainTimerMs);
    return TRUE;
}

void CMainFrame::EnableExpansionUart()
{
    HKEY key = 0;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\OrvelVantrik\\Expansion Slot", 0, nullptr, 0, 0, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        MessageBoxW(GetSafeHwnd(), L"Open Communication Port Failed!", L"Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    DWORD value = 0, type = 0, size = sizeof value;
    const bool wasOn = RegQueryValueExW(key, L"FFUART", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                           ERROR_SUCCESS &&
                       type == REG_DWORD && value == 1;
    const DWORD on = 1;
    RegSetValueExW(key, L"FFUART", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    // The platform applies the setting only after a restart; whether that matters
    // shows on the first tick: only a receiver port that then fails to open asks
    // for the restart (a port that opens needs none).
    m_live->SetPortNeedsRestart(!wasOn);
}

// The device settings were begun afresh from a damaged store: the settings a
// user made are gone and the start's notices come back, so it is said.
void CMainFrame::SayRegistryDamage()
{
    std::wstring keptAs;
    if (!TakeRegistryDamage(keptAs))
        return;
    const std::wstring store = L"\\Windows\\Registry.dat";
    const std::wstring text =
        keptAs.empty()
            ? FormatW(LoadStringOr(IDS_SETTINGS_DAMAGED, L"The device settings file\r\n%s\r\nwas damaged; the settings start afresh.").c_str(),
                      store.c_str())
            : FormatW(LoadStringOr(IDS_SETTINGS_DAMAGED_KEPT, L"The device settings file\r\n%s\r\nwas damaged; the settings start afresh.\r\n"
                                         L"The damaged file is kept as\r\n%s")
                          .c_str(),
                      store.c_str(), keptAs.c_str());
    MessageBoxW(GetSafeHwnd(), text, L"Warning", MB_OK | MB_ICONWARNING);
}

BOOL CMainFrame::SwitchToView(int viewId)
{
    if (!m_pMasterFrame || !m_pMasterFrame->SwitchView(viewId))
        return FALSE;
    if (m_pSubMenuView)
        m_pSubMenuView->SetMenuType(viewId);
    return TRUE;
}

void CMainFrame::SendSubMenu(WPARAM wParam, LPARAM lParam)
{
    if (m_hSubMenu)
        ::SendMessageW(m_hSubMenu, UM_SUBMENU, wParam, lParam);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The status line is the frame's active view: its main menu's commands go to it first.
    if (m_pTopView && m_pTopView->OnMainMenuCommand(id))
        return TRUE;
    if (OnProjectCommand(id))
        return TRUE;
    if (id == ID_APP_ABOUT) {
        CDialog about(IDD_ABOUTBOX, this);
        about.DoModal();
        return TRUE;
    }
    if (OnCorrectionCommand(id))
        return TRUE;
    if (const int view = ViewOfCommand(id)) {
        SwitchToView(view);
        return TRUE;
    }
    if (OnConfigCommand(id))
        return TRUE;
    if (OnMapCommand(id))
        return TRUE;
    if (OnToolCommand(id))
        return TRUE;
    if (OnRecordScreenCommand(id))
        return TRUE;
    if (OnRecordCommand(id))
        return TRUE;
    if (OnNavCommand(id))
        return TRUE;
    return CFrameWnd::OnCommand(wParam, lParam);
}

void CMainFrame::OnUpdateCommandUI(CCmdUI* cmdUI)
{
    if (UpdateRecordCommand(cmdUI) || UpdateConfigCommand(cmdUI) || UpdateRecordScreenCommand(cmdUI))
        return;
    if (UpdateNavCommand(cmdUI))
        return;
    switch (cmdUI->m_nID) {
    case ID_STATUS_EXTERNAL: cmdUI->Enable(m_params.m_RealtimePar.nRealtimeType == 1); break;
    case ID_DATA_FILE: cmdUI->Enable(!m_project.info.strDataFileName.empty()); break;
    case ID_DATA_MANAGE: cmdUI->Enable(FALSE); break;
    default: break;
    }
}

void CMainFrame::OnTimer(uintptr_t id)
{
    if (id != kMainTimerId) {
        CFrameWnd::OnTimer(id);
        return;
    }
    m_live->OnTimer();
    // A key that waited for a menu or a wait loop to end (the dialogs' end is seen at once).
    if (m_waitingKey)
        PostMessage(UM_WAITING_KEY);
}

void CMainFrame::CloseGpsPort()
{
    m_gpsPort.Close();
    SetPeripheralPower(9, true);
    SetPeripheralLineOption(9, 0);
    SetPeripheralPower(9, false);
    PositionServer().StopListening();
    PositionServer().bListening = 0;
}

void CMainFrame::CloseLink() { Live().CloseCorrectionLinkByHand(); }

void CMainFrame::CloseNmeaPort()
{
    if (m_nmeaPort.IsOpen())
        m_nmeaPort.Close();
}

void CMainFrame::RemoveKeyboardHook()
{
    if (m_keyboardHook) {
        UnhookWindowsHookEx(m_keyboardHook);
        m_keyboardHook = 0;
    }
}

void CMainFrame::ConfirmExit()
{
    if (MessageBoxW(GetSafeHwnd(), LoadStringW(IDS_CONFIRM_EXIT), LoadStringW(IDS_TIP),
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    OrderlyExit();
}

void CMainFrame::OrderlyExit()
{
    // A data file still being read is dropped, within a block: leaving waits
    // for no read, and nothing of it is taken in or written.
    m_dataFile.CancelLoad();
    // Vertices the card refused go to the file now, or beside it.
    SaveHeldVertices();
    CloseGpsPort();
    CloseLink();
    CloseNmeaPort();
    RemoveKeyboardHook();
    Sleep(100);
    PostQuitMessage(kExitCode);
}

void CMainFrame::OnClose()
{
    CloseCompass();
    PositionServer().CloseAll();
    CFrameWnd::OnClose();
}

bool CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_ACTIVATE_INSTANCE) {
        // To the top of the stacking, where the start placed it.
        UnregisterTopLevel(GetSafeHwnd());
        RegisterTopLevel(GetSafeHwnd());
        SetWindowPos(nullptr, 0, 50, 480, 538, SWP_NOZORDER);
        ShowWindow(SW_SHOW);
        RECT r{};
        GetWindowRect(&r);
        RepaintScreenArea(r);
        result = 0;
        return true;
    }
    if (msg == UM_HWKEY) {
        OnHardwareKey(wParam, lParam);
        result = 0;
        return true;
    }
    if (msg == UM_DATAFILEREAD) {
        OnDataFileRead();
        result = 0;
        return true;
    }
    if (msg == UM_WAITING_KEY) {
        if (!m_hwKeysEnabled)
            m_waitingKey = 0;  // a record screen opened meanwhile: the keys do nothing there
        else if (m_waitingKey)
            OpenKeyScreen(m_waitingKey);
        result = 0;
        return true;
    }
    if (msg == UM_CORRDECODED) {
        m_live->OnCorrectionsDecoded();
        result = 0;
        return true;
    }
    if (msg == UM_GPSDATA || msg == UM_CORRDATA) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(wParam);
        const auto count = static_cast<size_t>(lParam);
        if (bytes && lParam > 0)
            msg == UM_GPSDATA ? m_live->OnGpsData(bytes, count) : m_live->OnCorrectionData(bytes, count);
        result = 0;
        return true;
    }
    return CFrameWnd::OnMessage(msg, wParam, lParam, result);
}
