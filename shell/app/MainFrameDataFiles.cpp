// The main frame's data-file services: new and open data files of the current
// project, and the grid coordinates of the loaded records.
#include "shell/app/MainFrame.h"

#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "shell/app/AppIds.h"
#include "shell/app/RecordGrid.h"
#include "shell/helpers/FileNotRead.h"
#include "mapview/MapMessages.h"
#include "platform/core/MessageQueue.h"

#include <atomic>
#include <filesystem>
#include <memory>

namespace {
constexpr UINT kStrNothingReadable = 8550, kStrLinesNotRead = 8551, kStrOpenDataFile = 519;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Creates the file when it is missing; an existing file is left as it is.
// `created` tells whether this call made it.
bool EnsureFile(const std::wstring& path, bool& created)
{
    created = !Exists(path);
    CFile file;
    return file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
}

void ShowFileError(HWND owner, UINT action, const std::wstring& path, const std::wstring& reason = {})
{
    MessageBoxW(owner, FileActionFailedText(LoadStringW(action), path, reason), LoadStringW(IDS_ERROR), MB_OK | MB_ICONERROR);
}

bool EndsWithSog(const std::wstring& name)
{
    return name.size() >= 4 && CompareNoCase(std::wstring_view(name).substr(name.size() - 4), L".sog") == 0;
}

// What a person types or taps; let go while a data file is read from the menu.
bool IsInput(UINT msg)
{
    return (msg >= WM_KEYDOWN && msg <= 0x0109) || (msg >= WM_MOUSEMOVE && msg <= 0x020E) || msg == UM_HWKEY;
}

uint64_t FileSize(const std::wstring& path)
{
    const std::optional<std::string> host = ResolveHostPath(path);
    std::error_code error;
    const uintmax_t size = host ? std::filesystem::file_size(*host, error) : 0;
    return error ? 0 : size;
}
}  // namespace

bool CMainFrame::NewDataFile(const std::wstring& name)
{
    if (name.size() < 4 || m_project.strDataFolder.empty())
        return false;
    const std::wstring base = name.substr(0, name.size() - 4);
    const std::wstring sog = m_project.strDataFolder + L"\\" + base + L".sog";
    const std::wstring vrn = m_project.strDataFolder + L"\\" + base + L".vrn";
    // A new data file never takes over the records of an existing one.
    if (Exists(sog)) {
        MessageBoxW(GetSafeHwnd(),
                    FileActionFailedText(LoadStringW(IDS_CREATE_DATA_FILE), sog,
                                         LoadStringOr(IDS_DATA_FILE_EXISTS, L"The Data File Already Exists, Please Use Another Name!")),
                    LoadStringW(IDS_ERROR), MB_OK | MB_ICONERROR);
        return false;
    }
    bool vrnCreated = false, sogCreated = false;
    if (!EnsureFile(vrn, vrnCreated)) {
        ShowFileError(GetSafeHwnd(), IDS_CREATE_DATA_FILE, vrn);
        return false;
    }
    if (!EnsureFile(sog, sogCreated)) {
        ShowFileError(GetSafeHwnd(), IDS_CREATE_DATA_FILE, sog);
        if (vrnCreated)
            DeleteFileW(vrn);
        return false;
    }
    m_dataFile.RemoveAllFeatures();
    m_dataFile.EndCurrentFeature();
    m_staticFile.Open(vrn);
    // The store takes the new, empty file as it stands: its appends and rewrites follow it.
    m_dataFile.SetFilePath(sog);
    m_dataFile.SetBackupPath(m_project.strBackupFolder + L"\\" + base + L".bak");
    m_project.info.strDataFileName = base + L".sog";
    m_project.StoreInfo();
    SaveParameters();
    StartStaticRecording();
    return true;
}

bool CMainFrame::OpenDataFile(const std::wstring& name)
{
    if (name.size() <= 3 || m_project.strDataFolder.empty())
        return false;
    const std::wstring base = EndsWithSog(name) ? name.substr(0, name.size() - 4) : name;
    const std::wstring sog = m_project.strDataFolder + L"\\" + base + L".sog";
    const std::wstring vrn = m_project.strDataFolder + L"\\" + base + L".vrn";
    bool vrnCreated = false;
    if (!EnsureFile(vrn, vrnCreated)) {
        ShowFileError(GetSafeHwnd(), IDS_CREATE_DATA_FILE, vrn);
        return false;
    }
    // The store reads the whole file before it lets go of the open records, so
    // a file that cannot be read leaves the previous data file in place. The
    // features it reads draw themselves through the map's engine. At start a
    // large file is read on a worker while the window comes up; whatever needs
    // the records meanwhile waits for the read (the store sees to it).
    const bool large = FileSize(sog) >= s_readInBackgroundFrom;
    const bool background = m_readInBackground && large;
    if (background) {
        const uint64_t version = m_gridVersion;
        if (!m_dataFile.StartLoad(sog, &m_graph, [this, sog, version](bool ok) { DataFileTakenIn(ok, sog, version); },
                                  GridOnWorker()))
            return false;
    } else if (large && ::IsWindow(GetSafeHwnd())) {
        // The grid is computed by the worker that reads.
        if (!ReadDataFileAnswering(sog))
            return false;
    } else if (!m_dataFile.Load(sog, &m_graph)) {
        return false;
    } else {
        RecomputeRecordCoords();
    }
    m_staticFile.Open(vrn);
    m_dataFile.SetFilePath(sog);
    m_dataFile.SetBackupPath(m_project.strBackupFolder + L"\\" + base + L".bak");
    if (!background)
        m_dataFile.FilterFeatures(m_params.m_ElementFilterPar);
    StartStaticRecording();
    if (!background)
        SayUnreadLines(sog);
    return true;
}

bool CMainFrame::ReadDataFileAnswering(const std::wstring& sog)
{
    // A worker reads while the window goes on drawing and taking the receiver's
    // data; what a person types or taps meanwhile is let go, as no command may
    // start before the file is in. Whatever needs the records meanwhile (an
    // automatic record) waits for the read.
    bool ok = false;
    const uint64_t version = m_gridVersion;
    if (!m_dataFile.StartLoad(sog, &m_graph, [&ok](bool read) { ok = read; }, GridOnWorker()))
        return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const HWND self = GetSafeHwnd();
    m_dataFile.NotifyWhenRead([ended, self] {
        *ended = true;
        PostMessageW(self, WM_NULL, 0, 0);
    });
    bool quit = false;
    WPARAM exitCode = 0;
    while (!*ended && m_dataFile.LoadPending()) {
        MSG msg{};
        if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            exitCode = msg.wParam;
            continue;
        }
        if (IsInput(msg.message))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    m_dataFile.FinishLoad();
    if (version != m_gridVersion)
        RecomputeRecordCoords();
    if (quit)
        PostQuitMessage(static_cast<int>(exitCode));
    return ok;
}

bool CMainFrame::WaitForDataFileRead()
{
    if (!m_dataFile.LoadPending())
        return true;
    // The frame is disabled while the window shows: what is tapped meanwhile goes nowhere.
    CGraphDXFProgressDlg progress;
    if (!progress.Create(this))
        return true;  // the store waits for the read itself
    progress.SetRange(0, 100);
    progress.SetText(m_dataFile.FilePath());
    progress.ShowWindow(SW_SHOW);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const HWND self = GetSafeHwnd();
    m_dataFile.NotifyWhenRead([ended, self] {
        *ended = true;
        PostMessageW(self, WM_NULL, 0, 0);
    });
    // The bar moves at every message, the frame's one-second tick among them.
    while (!*ended && !progress.QuitRequested()) {
        progress.SetPos(m_dataFile.LoadPercent());
        if (!*ended && !progress.QuitRequested())
            WaitMessage();
    }
    const bool quit = progress.QuitRequested();
    progress.DestroyWindow();
    return !quit;
}

void CMainFrame::SayUnreadLines(const std::wstring& path)
{
    // An empty map would otherwise look like a fresh file. The lines stay in the
    // file, untouched; new records are appended after them.
    if (m_dataFile.NothingReadable())
        MessageBoxW(GetSafeHwnd(), FormatW(LoadStringW(kStrNothingReadable).c_str(), path.c_str()), L"Warning",
                    MB_OK | MB_ICONWARNING);
    else if (const size_t unread = m_dataFile.UnparsedLineCount(); unread > 0)
        MessageBoxW(GetSafeHwnd(),
                    FormatW(LoadStringW(kStrLinesNotRead).c_str(), path.c_str(), static_cast<int>(unread)),
                    L"Warning", MB_OK | MB_ICONWARNING);
}

void CMainFrame::DataFileTakenIn(bool ok, const std::wstring& path, uint64_t gridVersion)
{
    m_dataFileToSay = path;
    m_dataFileReadFailed = !ok;
    // A coordinate system installed during the read found the store busy: the
    // records held now, the file's or those kept, are placed in it here.
    if (gridVersion != m_gridVersion)
        RecomputeRecordCoords();
    if (!ok) {
        // Nothing of the file is held: a rewrite would lose its records, so no
        // record goes to it, and storing says so, naming the file and why.
        m_dataFile.RefuseWrites(path, m_dataFile.LastReadError());
        return;
    }
    m_dataFile.FilterFeatures(m_params.m_ElementFilterPar);
}

std::function<void(CDataFileStore&)> CMainFrame::GridOnWorker() const
{
    return [geodesy = m_geodesy, cs = m_coordSys](CDataFileStore& read) mutable {
        ComputeRecordGrid(read, geodesy, cs);
    };
}

void CMainFrame::OnDataFileRead()
{
    m_dataFile.FinishLoad();
    if (m_dataFileToSay.empty())
        return;
    const std::wstring path = std::exchange(m_dataFileToSay, std::wstring());
    if (m_hMapView && ::IsWindow(m_hMapView))
        ::SendMessageW(m_hMapView, UM_VIEWREFRESH, 0, 1);
    if (m_dataFileReadFailed)
        ShowFileError(GetSafeHwnd(), kStrOpenDataFile, path, m_dataFile.LastReadError());
    else
        SayUnreadLines(path);
}

void CMainFrame::WgsToLocal(double latDeg, double lonDeg, double h, double& north, double& east, double& up)
{
    WgsToRecordGrid(m_geodesy, m_coordSys, latDeg, lonDeg, h, north, east, up);
}

void CMainFrame::RecomputeRecordCoords()
{
    if (m_dataFile.LoadPending())
        return;
    ComputeRecordGrid(m_dataFile, m_geodesy, m_coordSys);
}
