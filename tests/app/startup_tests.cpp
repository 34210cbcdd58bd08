// Start-up in a fresh device root: the default project, the last-project file,
// the expansion-port setting, the shortcut, the window and the language switch.
#include "AppTestEnv.h"

#include "geodesy/CoordSysFile.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Registry.h"
#include "platform/base/Text.h"
#include "platform/core/AsyncSocket.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Screen.h"
#include "receiver/SerialPortMap.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/StartMenuShortcut.h"
#include "shell/app/ViewTable.h"

#include <filesystem>
#include <map>

namespace {
const std::wstring kDefaultFolder = L"\\Application Data\\PLProject";
const std::wstring kSitePath = L"\\Work\\Site1\\Site1.plp";

class SettingListener : public Window {
public:
    std::vector<std::pair<WPARAM, LPARAM>> changes;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SETTINGCHANGE)
            changes.emplace_back(wParam, lParam);
        return Window::WindowProc(msg, wParam, lParam);
    }
};

int SectionOfView(int id) { return FindViewEntry(id)->section; }

bool DeviceExists(const std::wstring& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

DWORD ExpansionUartValue()
{
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\OrvelVantrik\\Expansion Slot", 0, 0, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    RegQueryValueExW(key, L"FFUART", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}
}  // namespace

TEST_F(AppTest, FirstStartMakesTheDefaultProject)
{
    Start();

    for (const wchar_t* folder : {L"", L"\\Data", L"\\Backup", L"\\Config"})
        EXPECT_EQ(GetFileAttributesW(kDefaultFolder + folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY)
            << folder;
    for (const wchar_t* file : {L"\\PLProject.par", L"\\PLProject.log", L"\\Config\\PublicPar",
                                L"\\Data\\PLProject.sog", L"\\Data\\PLProject.vrn"})
        EXPECT_TRUE(DeviceExists(kDefaultFolder + file)) << file;

    const std::string plp = ReadDeviceFile(kDefaultFolder + L"\\PLProject.plp");
    EXPECT_EQ(plp.rfind("[ProjectInfo.strFullPathName]Application Data\\PLProject\\PLProject.plp\r\n", 0), 0u) << plp;
    EXPECT_NE(plp.find("[ProjectInfo.strCreateDateTime]2025-12-12 8:"), std::string::npos) << plp;
    EXPECT_NE(plp.find("[ProjectInfo.strDataFileName]PLProject.sog\r\n"), std::string::npos) << plp;
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"),
              "[PelagorLastProjectFullName]Application Data\\PLProject\\PLProject.plp\r\n");
    // The parameter set went out whole with its defaults.
    const std::string par = ReadDeviceFile(kDefaultFolder + L"\\Config\\PublicPar");
    EXPECT_NE(par.find("[PublicPar.GPRSCOM.nCOM]3\r\n"), std::string::npos) << par;
    EXPECT_NE(par.find("[StorePar.strPathSog]"), std::string::npos) << par;

    // The open store and static file belong to the new data file.
    EXPECT_EQ(Frame().m_dataFile.FilePath(), L"Application Data\\PLProject\\Data\\PLProject.sog");
    EXPECT_EQ(Frame().m_dataFile.BackupPath(), L"Application Data\\PLProject\\Backup\\PLProject.bak");

    // Expansion port switched on; nothing asked before the receiver port is tried.
    EXPECT_EQ(ExpansionUartValue(), 1u);
    EXPECT_TRUE(boxes_->Boxes().empty());

    // The window sits below the platform's bar.
    RECT r{};
    Frame().GetWindowRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 588);
    EXPECT_EQ(AfxGetMainWnd(), &Frame());

    // The Start-menu shortcut points at the program.
    EXPECT_EQ(ReadDeviceFile(StartMenuShortcutPath()), "36#\"\\Program Files\\Pelagor\\Pelagor.exe\"");
}

TEST_F(AppTest, LaterStartsKeepWhatExistsAndAskNothing)
{
    Start();
    Stop();
    // A shortcut the user changed is left alone; a deleted one comes back.
    WriteDeviceFile(StartMenuShortcutPath(), "user's own");
    const std::string logBefore = ReadDeviceFile(kDefaultFolder + L"\\PLProject.log");
    Start();
    EXPECT_TRUE(boxes_->Boxes().empty());
    EXPECT_EQ(ReadDeviceFile(StartMenuShortcutPath()), "user's own");
    // The default project was opened, not made again.
    const std::string log = ReadDeviceFile(kDefaultFolder + L"\\PLProject.log");
    EXPECT_EQ(log.rfind(logBefore, 0), 0u);
    EXPECT_NE(log.find("Open Project", logBefore.size()), std::string::npos) << log;
    Stop();
    DeleteFileW(StartMenuShortcutPath());
    Start();
    EXPECT_TRUE(DeviceExists(StartMenuShortcutPath()));
}

// The expansion port switched on at this start works only after a restart; the
// note asking for it comes only when the receiver port then fails to open on the
// first tick. A port that opens needs no restart and nothing is said; a port
// that fails on a device whose expansion port was already on is the plain
// port failure.
TEST_F(AppTest, RestartNoteOnlyWhenTheReceiverPortFailsAfterTheExpansionPortWasSwitchedOn)
{
    auto firstTick = [&] {
        AdvanceClock(1000);
        PumpUntilIdle();
    };
    CommandLineOptions withReceiver;
    withReceiver.comPorts[1] = "sim";
    Start(withReceiver);
    firstTick();
    EXPECT_TRUE(Frame().m_gpsPort.IsOpen());
    EXPECT_TRUE(boxes_->Boxes().empty()) << "the port opened: no restart is needed";
    EXPECT_EQ(ExpansionUartValue(), 1u);
    Stop();
    // The stopped simulator's pty is no longer COM1: the system may give its
    // number to another program's pty, which the next start would then open.
    EXPECT_EQ(SerialPortMap::HostPath(1), "");

    // No receiver on COM1, expansion port already on: the port failure itself.
    boxes_->Answer(IDOK);
    Start();
    firstTick();
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].text, L"打开GPS端口失败，请检查！");
    Stop();

    // The expansion port found off (as on a fresh device) and no receiver: the restart note.
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\OrvelVantrik\\Expansion Slot", 0, 0, &key), ERROR_SUCCESS);
    const DWORD off = 0;
    RegSetValueExW(key, L"FFUART", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
    boxes_->Answer(IDOK);
    Start();
    EXPECT_EQ(boxes_->Boxes().size(), 1u) << "nothing before the first tick";
    firstTick();
    ASSERT_EQ(boxes_->Boxes().size(), 2u);
    EXPECT_EQ(boxes_->Boxes()[1].text, L"未能打开GPS端口，请重新启动仪器！");
    EXPECT_EQ(boxes_->Boxes()[1].caption, L"提示");
    EXPECT_EQ(ExpansionUartValue(), 1u);
}

class LastProjectTest : public AppTest {
protected:
    // A second project, left as the last one.
    void MakeSiteProject()
    {
        boxes_->Answer(IDOK);
        Start();
        if (!DeviceExists(L"\\Work")) {
            ASSERT_TRUE(CreateDirectoryW(L"\\Work"));
        }
        ProjectInfo info;
        info.strFullPathName = kSitePath;
        ASSERT_TRUE(Frame().m_project.Create(info));
        EXPECT_EQ(Frame().LastProjectPath(), kSitePath);
        Stop();
    }
};

TEST_F(LastProjectTest, LineEndsAroundThePathAreDropped)
{
    MakeSiteProject();
    for (const char* end : {"\r\n", "\n", "\r\r\n", "\n\r\n"}) {
        WriteDeviceFile(L"\\Application Data\\PelagorSystem",
                        std::string("[PelagorLastProjectFullName]\\Work\\Site1\\Site1.plp") + end);
        Start();
        EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath) << "line end " << end[0] << end[1];
        EXPECT_EQ(Frame().m_dataFile.FilePath(), L"\\Work\\Site1\\Data\\Site1.sog");
        Stop();
    }
}

TEST_F(LastProjectTest, MissingProjectFallsBackToTheDefault)
{
    const struct {
        bool deleteDefault;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        MakeSiteProject();
        std::filesystem::remove_all(Host(L"\\Work\\Site1"));
        if (c.deleteDefault)
            std::filesystem::remove_all(Host(kDefaultFolder));
        Start();
        EXPECT_EQ(Frame().m_project.info.strFullPathName, L"Application Data\\PLProject\\PLProject.plp");
        EXPECT_TRUE(DeviceExists(kDefaultFolder + L"\\Data\\PLProject.sog"));
        EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"),
                  "[PelagorLastProjectFullName]Application Data\\PLProject\\PLProject.plp\r\n");
        Stop();
    }
}

// The last project's data file gone (another program or a card took it): the
// start stays in the project, makes the file anew, empty, and says which file it
// made; it does not fall back to the default project, which the next starts
// would then open and record into.
TEST_F(LastProjectTest, ADataFileGoneFromTheLastProjectIsMadeAnewInIt)
{
    MakeSiteProject();
    const std::wstring sog = L"\\Work\\Site1\\Data\\Site1.sog";
    const std::string lastProject = ReadDeviceFile(L"\\Application Data\\PelagorSystem");
    for (const LANGID lang : {LANG_ID_ENGLISH, LANG_ID_CHINESE}) {
        SCOPED_TRACE(lang == LANG_ID_ENGLISH ? "English" : "Chinese");
        UseLanguage(lang);
        ASSERT_TRUE(std::filesystem::remove(Host(sog)));
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        boxes_->Answer(IDOK).Answer(IDOK);
        Start();
        EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath);
        EXPECT_EQ(Frame().m_dataFile.FilePath(), sog);
        EXPECT_TRUE(DeviceExists(sog));
        EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"), lastProject) << "Site1 stays the last project";
        ASSERT_EQ(boxes_->Boxes().size(), 1u) << "said once";
        EXPECT_EQ(boxes_->Boxes()[0].caption, L"Warning");
        EXPECT_EQ(boxes_->Boxes()[0].text, FormatW(LoadStringW(8458).c_str(), sog.c_str()));
        // A point stored now goes into the project's file.
        FeatureAttributes point;
        point.name = L"P1";
        ASSERT_TRUE(Frame().m_dataFile.CreateFeature(point, nullptr));
        ASSERT_TRUE(Frame().m_dataFile.epochBuffer.AddEpoch(ReceivedFix(39.9, 116.4, 50), false));
        ASSERT_TRUE(Frame().m_dataFile.AppendCurrentFeature(true));
        EXPECT_NE(ReadDeviceFile(sog).find(",P1,"), std::string::npos);
        Stop();
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        Start();
        EXPECT_TRUE(boxes_->Boxes().empty()) << "the file made opens without a word";
        EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath);
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
        Stop();
    }
}

// The last project's data file there but not readable now (here a folder in its
// place): the start says so and records into the default project for this
// session, but the last project stays the one the next start opens, so that a
// passing fault does not move every later start into the default project.
TEST_F(LastProjectTest, ALastProjectThatCannotBeOpenedNowStaysTheLastProject)
{
    MakeSiteProject();
    const std::wstring sog = L"\\Work\\Site1\\Data\\Site1.sog";
    const std::string lastProject = ReadDeviceFile(L"\\Application Data\\PelagorSystem");
    const std::string points = ReadDeviceFile(sog);
    ASSERT_TRUE(std::filesystem::remove(Host(sog)));
    ASSERT_TRUE(std::filesystem::create_directory(Host(sog)));
    boxes_.reset();
    boxes_ = std::make_unique<ScriptedMessageBoxes>();
    boxes_->Answer(IDOK).Answer(IDOK);
    Start();
    EXPECT_NE(Frame().m_project.info.strFullPathName, kSitePath) << "the default project serves this session";
    ASSERT_FALSE(boxes_->Boxes().empty()) << "the failed open is said";
    EXPECT_NE(boxes_->Boxes()[0].text.find(L"Site1.sog"), std::wstring::npos);
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"), lastProject) << "Site1 stays the last project";
    Stop();

    // The fault passed: the next start is in Site1 again, with its points.
    std::filesystem::remove(Host(sog));
    WriteDeviceFile(sog, points);
    boxes_.reset();
    boxes_ = std::make_unique<ScriptedMessageBoxes>();
    Start();
    EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath);
    EXPECT_EQ(Frame().m_dataFile.FilePath(), sog);
    Stop();
}

TEST_F(AppTest, EnglishLibraryBesideTheProgramSwitchesTheLanguage)
{
    boxes_->Answer(IDOK);
    Start();
    EXPECT_FALSE(app_->SwitchedToEnglish());
    EXPECT_EQ(GetUserDefaultUILanguage(), LANG_ID_CHINESE);
    const LCID userBefore = GetUserDefaultLCID(), systemBefore = GetSystemDefaultLCID();
    Stop();
    EXPECT_EQ(GetUserDefaultLCID(), userBefore);
    EXPECT_EQ(GetSystemDefaultLCID(), systemBefore);

    // Installed: every start sets the three settings, even when something changed
    // them back, and tells every top-level window.
    UseLanguage(LANG_ID_ENGLISH);
    SetUserDefaultLCID(2052);
    SetSystemDefaultLCID(2052);
    SettingListener listener;
    ASSERT_TRUE(listener.CreateWindowObject(L"Listener", L"", 0, 0, RECT{0, 0, 1, 1}, 0, 0, nullptr));
    Start();
    EXPECT_TRUE(app_->SwitchedToEnglish());
    EXPECT_EQ(listener.changes, (std::vector<std::pair<WPARAM, LPARAM>>{{0, 1}}));
    EXPECT_EQ(GetUserDefaultLCID(), LCID{1033});
    EXPECT_EQ(GetSystemDefaultLCID(), LCID{1033});
    EXPECT_EQ(GetUserDefaultUILanguage(), LANG_ID_ENGLISH);
}

TEST_F(AppTest, SocketLayerFailureEndsTheStartBeforeAnyWindow)
{
    SocketTestHooks::ForceSocketInitFailure(true);
    boxes_->Answer(IDOK);
    CPelagorApp app;
    EXPECT_FALSE(app.InitInstance());
    SocketTestHooks::ForceSocketInitFailure(false);
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].text, L"Windows 套接字初始化失败！");
    EXPECT_FALSE(DeviceExists(kDefaultFolder));
}

TEST_F(AppTest, PortMappingsFromTheCommandLine)
{
    boxes_->Answer(IDOK);
    const struct {
        std::map<int, std::string> ports;
        bool simOnOne;
        std::string three;  // expected mapping of the module port COM3; "sim2" for the simulator's second port
    } cases[] = {
        {{{1, "/dev/ttyS7"}}, false, ""},
        {{{1, "sim"}}, true, "sim2"},
        {{{1, "sim"}, {3, "/dev/ttyS9"}}, true, "/dev/ttyS9"},
    };
    for (const auto& c : cases) {
        CommandLineOptions options;
        options.comPorts = c.ports;
        Start(options);
        if (c.simOnOne) {
            EXPECT_TRUE(std::filesystem::exists(SerialPortMap::HostPath(1)));
            if (c.three == "sim2") {
                EXPECT_TRUE(std::filesystem::exists(SerialPortMap::HostPath(3)));
                EXPECT_NE(SerialPortMap::HostPath(3), SerialPortMap::HostPath(1));
            } else {
                EXPECT_EQ(SerialPortMap::HostPath(3), c.three);
            }
        } else {
            EXPECT_EQ(SerialPortMap::HostPath(1), "/dev/ttyS7");
            EXPECT_EQ(SerialPortMap::HostPath(3), "");
        }
        EXPECT_EQ(SerialPortMap::HostPath(2), "") << "an unmapped port stays unmapped";
        Stop();
        SerialPortMap::ClearAll();
    }
}

TEST_F(AppTest, ASecondStartsKnockBringsTheWindowToTheFront)
{
    boxes_->Answer(IDOK);
    Start();
    CFrameWnd other;
    ASSERT_TRUE(other.Create(nullptr, L"other", WS_VISIBLE, RECT{0, 100, 200, 300}, nullptr, nullptr));
    ASSERT_EQ(TopLevelWindows().back(), other.GetSafeHwnd());
    ::PostMessageW(Frame().GetSafeHwnd(), UM_ACTIVATE_INSTANCE, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(TopLevelWindows().back(), Frame().GetSafeHwnd());
    RECT r{};
    Frame().GetWindowRect(&r);
    EXPECT_EQ(r.top, 50);
    other.DestroyWindow();
}

TEST_F(AppTest, StartViewFromTheCommandLine)
{
    RegisterStandInViews();
    boxes_->Answer(IDOK);
    const struct {
        int view;
        int shown;
    } cases[] = {{45, 45}, {11, 11}, {62, 62}, {67, 41}, {41, 41}};  // 67 is not part of the program
    for (const auto& c : cases) {
        CommandLineOptions options;
        options.view = c.view;
        Start(options);
        EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), c.shown) << c.view;
        EXPECT_EQ(Frame().LastView(SectionOfView(c.shown) + 1), c.shown) << c.view;
        Stop();
    }
}

TEST_F(AppTest, WithoutPortMappingsTheReceiverPortIsSimulated)
{
    boxes_->Answer(IDOK);
    CommandLineOptions options;
    options.simulatorByDefault = true;
    Start(options);
    const int receiverPort = Frame().m_params.m_PublicPar.GPSCOM.nCOM;
    ASSERT_GT(receiverPort, 0);
    EXPECT_TRUE(std::filesystem::exists(SerialPortMap::HostPath(receiverPort)));
    EXPECT_TRUE(std::filesystem::exists(SerialPortMap::HostPath(Frame().m_params.m_PublicPar.GPRSCOM.nCOM)));
}

TEST_F(AppTest, WithoutAnyProjectTheFrameStillStarts)
{
    // A file where the default project's folder belongs: no project can be opened or made.
    WriteDeviceFile(L"\\Application Data\\PLProject", "not a folder");
    boxes_->Answer(IDOK);
    Start();
    EXPECT_TRUE(Frame().m_project.strFolder.empty());
    EXPECT_NE(Frame().TopView(), nullptr);
    EXPECT_FALSE(Frame().NewDataFile(L"Loose.sog"));
    EXPECT_FALSE(Frame().OpenDataFile(L"Loose.sog"));
    EXPECT_FALSE(DeviceExists(L"\\Loose.sog"));
    EXPECT_FALSE(DeviceExists(L"\\Loose.vrn"));
    EXPECT_FALSE(DeviceExists(L"\\Config"));
}

TEST_F(AppTest, DamagedLastProjectFileFallsBackToTheDefault)
{
    boxes_->Answer(IDOK);
    Start();
    Stop();
    const std::string cases[] = {
        "[PelagorLastProjectFullName]\\Application Data\r\n",            // a folder, not a project file
        "[PelagorLastProjectFullName]\\Application Data\\PelagorSystem\r\n",  // a file that is no project
        "[PelagorLastProjectFullName]\r\n",
        std::string("\x01\xff\xfe[Pelagor\0Last", 16),
        "[PelagorLastProjectFullName]" + std::string(100000, 'x') + "\r\n",
    };
    for (const std::string& bytes : cases) {
        WriteDeviceFile(L"\\Application Data\\PelagorSystem", bytes);
        for (int i = 0; i < 3; ++i)
            boxes_->Answer(IDOK);  // a project file that cannot be read is reported
        Start();
        EXPECT_EQ(Frame().m_project.info.strFullPathName, L"Application Data\\PLProject\\PLProject.plp")
            << bytes.substr(0, 60);
        // The record is rewritten; a row it never took (the garbage, without a line
        // end) stays after it, byte for byte.
        const bool taken = bytes.rfind("[PelagorLastProjectFullName]", 0) == 0;
        EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"),
                  "[PelagorLastProjectFullName]Application Data\\PLProject\\PLProject.plp\r\n" +
                      (taken ? std::string() : bytes));
        Stop();
    }
}

// The default project's file damaged (cut short, emptied, garbage): the start
// says so once, keeps the damaged file beside a mended one that names the
// project's data file, and opens the project with its records, instead of making
// it anew over them.
TEST_F(AppTest, DamagedDefaultProjectFileIsMendedAndItsRecordsStay)
{
    Start();
    FeatureAttributes point;
    point.name = L"P1";
    CDataFileStore& store = Frame().m_dataFile;
    ASSERT_TRUE(store.CreateFeature(point, nullptr));
    ASSERT_TRUE(store.epochBuffer.AddEpoch(ReceivedFix(39.9, 116.4, 50), false));
    ASSERT_TRUE(store.AppendCurrentFeature(true));
    Stop();
    AdvanceClock(3600 * 1000);  // a mended file made now has a creation time of its own
    const std::wstring plp = kDefaultFolder + L"\\PLProject.plp";
    const std::wstring sog = kDefaultFolder + L"\\Data\\PLProject.sog";
    const std::string whole = ReadDeviceFile(plp);
    const std::string records = ReadDeviceFile(sog);
    ASSERT_FALSE(records.empty());
    const size_t created = whole.find("[ProjectInfo.strCreateDateTime]");
    const std::string createdLine = whole.substr(created, whole.find('\n', created) + 1 - created);
    const struct {
        const char* name;
        std::string bytes;
        bool keepsCreation;
    } cases[] = {
        {"cut in the data file's name", whole.substr(0, whole.find("[ProjectInfo.strDataFileName]") + 33), true},
        {"cut in its first line", whole.substr(0, 20), false},
        {"empty", "", false},
        {"garbage", std::string("\x01\xff\xfe[Project\0Info", 16), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDeviceFile(plp, c.bytes);
        std::filesystem::remove(Host(plp + L".damaged"));
        boxes_->Answer(IDOK);
        Start();
        ASSERT_EQ(boxes_->Boxes().size(), 1u) << "said once";
        const MessageBoxRecord said = boxes_->Boxes()[0];
        EXPECT_EQ(said.caption, L"Warning");
        EXPECT_NE(said.text.find(L"PLProject.plp\r\n"), std::wstring::npos) << said.text;
        EXPECT_NE(said.text.find(L"PLProject.plp.damaged"), std::wstring::npos) << said.text;
        EXPECT_EQ(ReadDeviceFile(plp + L".damaged"), c.bytes);
        const std::string mended = ReadDeviceFile(plp);
        EXPECT_NE(mended.find("[ProjectInfo.strDataFileName]PLProject.sog\r\n"), std::string::npos) << mended;
        EXPECT_EQ(mended.find(createdLine) != std::string::npos, c.keepsCreation) << mended;
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
        EXPECT_EQ(ReadDeviceFile(sog), records);
        Stop();
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        Start();
        EXPECT_TRUE(boxes_->Boxes().empty()) << "the mended file opens without a word";
        Stop();
    }
}

// A damaged project file of the user's own is mended as the default project's
// is: said once in a box that names it, the damaged file kept beside a mended one
// that names the project's data file, the project opened with its records and
// kept as the last project. A data-file name cut short or lost is taken for the
// file of the Data folder that the project recorded into last (Day2.sog, made
// after Site1.sog and written since).
TEST_F(LastProjectTest, DamagedProjectFileOfTheUsersIsMendedAsTheDefaultsIs)
{
    MakeSiteProject();
    boxes_->Answer(IDOK);
    Start();
    ASSERT_TRUE(Frame().NewDataFile(L"Day2.sog"));
    FeatureAttributes point;
    point.name = L"P1";
    ASSERT_TRUE(Frame().m_dataFile.CreateFeature(point, nullptr));
    ASSERT_TRUE(Frame().m_dataFile.epochBuffer.AddEpoch(ReceivedFix(39.9, 116.4, 50), false));
    ASSERT_TRUE(Frame().m_dataFile.AppendCurrentFeature(true));
    Stop();
    const std::wstring day2 = L"\\Work\\Site1\\Data\\Day2.sog";
    const std::string records = ReadDeviceFile(day2);
    ASSERT_FALSE(records.empty());
    const std::string whole = ReadDeviceFile(kSitePath);
    const size_t dataRow = whole.find("[ProjectInfo.strDataFileName]");
    ASSERT_NE(dataRow, std::string::npos);
    const std::string lastProject = ReadDeviceFile(L"\\Application Data\\PelagorSystem");
    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* dataFile;
    } cases[] = {
        {"cut inside the data file's name", whole.substr(0, dataRow + 32), L"Day2.sog"},
        {"cut inside the data file's key", whole.substr(0, dataRow + 10), L"Day2.sog"},
        {"cut in its first line", whole.substr(0, 30), L"Day2.sog"},
        {"empty", "", L"Day2.sog"},
        {"garbage", std::string("\x01\xff\xfe[Project\0Info", 16), L"Day2.sog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDeviceFile(kSitePath, c.bytes);
        std::filesystem::remove(Host(kSitePath + L".damaged"));
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        boxes_->Answer(IDOK);
        Start();
        ASSERT_EQ(boxes_->Boxes().size(), 1u) << "said once";
        const MessageBoxRecord said = boxes_->Boxes()[0];
        EXPECT_EQ(said.caption, L"Warning");
        EXPECT_NE(said.text.find(kSitePath + L"\r\n"), std::wstring::npos) << said.text;
        EXPECT_NE(said.text.find(kSitePath + L".damaged"), std::wstring::npos) << said.text;
        EXPECT_EQ(ReadDeviceFile(kSitePath + L".damaged"), c.bytes);
        EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath);
        EXPECT_EQ(Frame().m_project.info.strDataFileName, c.dataFile);
        EXPECT_NE(ReadDeviceFile(kSitePath).find("[ProjectInfo.strDataFileName]" + WideToMb(c.dataFile) + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PelagorSystem"), lastProject) << "Site1 stays the last project";
        EXPECT_EQ(ReadDeviceFile(day2), records);
        Stop();
        boxes_.reset();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        Start();
        EXPECT_TRUE(boxes_->Boxes().empty()) << "the mended file opens without a word";
        EXPECT_EQ(Frame().m_project.info.strFullPathName, kSitePath);
        Stop();
    }
}

// Damaged device settings are said once at the start, the damaged store kept
// byte for byte beside the new one; the expansion port is switched on again.
TEST_F(AppTest, DamagedDeviceSettingsAreSaidAndKept)
{
    Start();
    Stop();
    const std::string good = ReadDeviceFile(L"\\Windows\\Registry.dat");
    const std::string cut = good.substr(0, good.size() - 3);
    WriteDeviceFile(L"\\Windows\\Registry.dat", cut);
    boxes_->Answer(IDOK);
    Start();
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].caption, L"Warning");
    EXPECT_NE(boxes_->Boxes()[0].text.find(L"\\Windows\\Registry.dat\r\n"), std::wstring::npos) << boxes_->Boxes()[0].text;
    EXPECT_NE(boxes_->Boxes()[0].text.find(L"\\Windows\\Registry.dat.damaged"), std::wstring::npos);
    EXPECT_EQ(ReadDeviceFile(L"\\Windows\\Registry.dat.damaged"), cut);
    EXPECT_EQ(ExpansionUartValue(), 1u);
    Stop();
    Start();
    EXPECT_EQ(boxes_->Boxes().size(), 1u) << "said once";
}

TEST_F(AppTest, SimulatorOnAFreshDeviceGetsAGridAroundItsPlace)
{
    struct Case {
        const char* what;
        const char* receiver;      // COM1's mapping
        bool configuredBefore;     // a coordinate system is already on the device
        double centralMeridian;    // of the project's system after the start
    };
    const std::wstring current = ProgramFolder() + L"\\PublicCordinateSystem";
    for (const Case& c : {Case{"simulator, fresh device", "sim", false, 117.0},
                          Case{"simulator, system already set", "sim", true, 111.0},
                          Case{"real receiver, fresh device", "/dev/null", false, 0.0}}) {
        Stop();
        for (const std::wstring& path : {current, kDefaultFolder, std::wstring(L"\\Application Data\\PelagorSystem")})
            std::filesystem::remove_all(Host(path));
        if (c.configuredBefore) {
            CCoordSysFile set;
            set.Params().szdCenter = 111;
            ASSERT_EQ(set.WriteCurrent(), 1);
        }
        boxes_->Answer(IDOK);
        CommandLineOptions options;
        options.comPorts[1] = c.receiver;
        Start(options);
        EXPECT_DOUBLE_EQ(Frame().m_coordSys.szdCenter, c.centralMeridian) << c.what;
        const std::string par = ReadDeviceFile(kDefaultFolder + L"\\PLProject.par");
        EXPECT_NE(par.find("[szdCenter]" + std::to_string(int(c.centralMeridian))), std::string::npos)
            << c.what << "\n" << par;
    }
}
