// The data file read at start on a worker thread: the window comes up while the
// read goes on, the map shows the records once they are in, a record stored
// meanwhile lands after the file's own, lines that give no record are said once
// (read at start or on this thread alike), and the store's own read: a failed
// one leaves the store as it was, and a store destroyed while reading waits.
#include "AppTestEnv.h"

#include "datascreens/browse/RecordLookoverDlg.h"
#include "datastore/SogLine.h"
#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "mapview/MapMessages.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/ListCtrl.h"
#include "shell/app/MainFrame.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <chrono>

namespace {
const std::wstring kSog = L"\\Application Data\\PLProject\\Data\\PLProject.sog";

SolutionRecord Fix(int i)
{
    SolutionRecord r = ReceivedFix(30.5 + i * 1e-5, 114.3 + i * 1e-5, 25.0);
    return r;
}

// Point records with ids from..from+count-1, as the program writes them.
std::string PointLines(int from, int count)
{
    std::string text;
    FeatureAttributes a;
    a.form = kFormPoint;
    for (int id = from; id < from + count; ++id) {
        a.id = id;
        a.name = L"P" + std::to_wstring(id);
        text += WideToMb(FormatSogLine(a, 0, Fix(id)));
    }
    return text;
}

// Holds every worker before it reads until Open() is called.
class ReadGate {
public:
    ReadGate()
    {
        CDataFileStore::s_beforeBackgroundRead = [this] {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        };
    }
    ~ReadGate()
    {
        Open();
        CDataFileStore::s_beforeBackgroundRead = nullptr;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class DataFileReadTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Every data file at start is read on a worker, however small.
        CMainFrame::s_readInBackgroundFrom = 0;
    }
    void TearDown() override
    {
        AppTest::TearDown();
        CMainFrame::s_readInBackgroundFrom = 1u << 20;
    }
    // The first start makes the project; the program starts again on this data file.
    void StartOn(const std::string& bytes)
    {
        Start();
        Stop();
        WriteDeviceFile(kSog, bytes);
        CommandLineOptions options;
        options.view = kViewMap;
        Start(options);
    }
    // Until the read is taken in and what it posted is handled.
    void WaitForRead()
    {
        while (Frame().m_dataFile.LoadPending()) {
            WaitMessage();
            PumpUntilIdle();
        }
        PumpUntilIdle();
    }
    void ExpectGrid(const CFeature& f, int i)
    {
        double north = 0, east = 0, up = 0;
        const SolutionRecord fix = Fix(i);
        Frame().WgsToLocal(fix.latitude, fix.longitude, fix.height, north, east, up);
        ASSERT_FALSE(f.vertices.empty());
        EXPECT_NEAR(f.vertices.front().north, north, 1e-6);
        EXPECT_NEAR(f.vertices.front().east, east, 1e-6);
        EXPECT_GT(std::abs(north), 1000.0) << "a grid coordinate, not the latitude";
    }
};
}  // namespace

TEST_F(DataFileReadTest, TheWindowComesUpBeforeTheReadAndTheMapShowsTheRecordsOnceIn)
{
    ReadGate gate;
    StartOn(PointLines(1, 300));
    ASSERT_TRUE(Frame().m_dataFile.LoadPending()) << "the start waited for the read";
    EXPECT_TRUE(::IsWindowVisible(Frame().GetSafeHwnd()));
    // The map draws meanwhile what the store holds: nothing yet.
    std::vector<HWND> refreshed;
    SetMessageObserver([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
        if (msg == UM_VIEWREFRESH && lParam == 1) refreshed.push_back(hwnd);
    });
    PumpUntilIdle();
    EXPECT_TRUE(Frame().m_dataFile.LoadPending());
    EXPECT_TRUE(refreshed.empty());

    gate.Open();
    WaitForRead();
    SetMessageObserver(nullptr);
    EXPECT_FALSE(refreshed.empty()) << "the map was not told to draw the records";
    EXPECT_TRUE(boxes_->Boxes().empty());
    CDataFileStore& store = Frame().m_dataFile;
    ASSERT_EQ(store.GetFeatureCount(), 300);
    ExpectGrid(*store.GetFeature(0), 1);
    ExpectGrid(*store.GetFeature(299), 300);
    EXPECT_EQ(store.FilePath(), L"Application Data\\PLProject\\Data\\PLProject.sog");
}

// The record browser asked for while the file is read waits in the "Read File" window (the
// file's name, the frame taking no taps), as the map's backgrounds do, then opens with every record.
TEST_F(DataFileReadTest, TheBrowserAskedForDuringTheReadShowsTheWaitThenEveryRecord)
{
    ReadGate gate;
    StartOn(PointLines(1, 300));
    ASSERT_TRUE(Frame().m_dataFile.LoadPending());
    std::wstring shownFile;
    bool frameTookTaps = true;
    SetMessageObserver([&](HWND hwnd, UINT, WPARAM, LPARAM) {
        auto* progress = dynamic_cast<CGraphDXFProgressDlg*>(CWnd::FromHandle(hwnd));
        if (!progress || !shownFile.empty() || !progress->IsWindowVisible())
            return;
        shownFile = progress->GetDlgItem(CGraphDXFProgressDlg::kFile)->GetWindowText();
        frameTookTaps = Frame().IsWindowEnabled() != FALSE;
        gate.Open();  // the read goes on only once the wait shows
    });
    // A browser that waited for the read without the window would wait for ever: after a generous
    // while the read is let go, and the test fails below instead of hanging.
    std::mutex mutex;
    std::condition_variable finished;
    bool over = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return over; }))
            gate.Open();
    });
    UiTestDriver driver;
    int rows = -1;
    driver.OnNextDialog(CDataFileRecordLookoverDlg::kTemplate, [&](CDialog& d) {
        rows = driver.Get<CListCtrl>(CDataFileRecordLookoverDlg::kList, &d)->GetItemCount();
        driver.Click(IDOK, &d);
    });
    ChooseCommand(driver, Frame(), ID_MAIN_TOOL, 33057);
    SetMessageObserver(nullptr);
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    finished.notify_all();
    watchdog.join();
    EXPECT_EQ(NormalizeDevicePath(shownFile), kSog);
    EXPECT_FALSE(frameTookTaps);
    EXPECT_EQ(rows, 300);
    EXPECT_TRUE(Frame().IsWindowEnabled());
}

TEST_F(DataFileReadTest, ARecordStoredDuringTheReadLandsAfterTheFilesRecords)
{
    const std::string file = PointLines(1, 50);
    CDataFileStore* store = nullptr;
    {
        ReadGate gate;
        StartOn(file);
        store = &Frame().m_dataFile;
        ASSERT_TRUE(store->LoadPending());
        // The read may end before the record is stored or after: either way the
        // store takes the file in first (only this thread takes it in).
        gate.Open();
        FeatureAttributes a;
        a.name = L"NEW";
        ASSERT_TRUE(store->CreateFeature(a, &Frame().m_graph));
        EXPECT_FALSE(store->LoadPending());
        store->epochBuffer.Clear();
        ASSERT_TRUE(store->epochBuffer.AddEpoch(Fix(51), false));
        ASSERT_TRUE(store->AppendCurrentFeature(true));
        store->EndCurrentFeature();
    }
    WaitForRead();
    ASSERT_EQ(store->GetFeatureCount(), 51) << "the read was taken in once";
    EXPECT_EQ(store->GetFeature(50)->attributes.name.Wide(), L"NEW");
    EXPECT_EQ(store->GetFeature(50)->attributes.id, 51) << "the next id after the file's";
    ExpectGrid(*store->GetFeature(49), 50);
    // In the file the new record follows the file's own.
    const std::string stored = ReadDeviceFile(kSog);
    ASSERT_GT(stored.size(), file.size());
    EXPECT_EQ(stored.substr(0, file.size()), file);
    EXPECT_NE(stored.find("51,[POINT],0,NEW,", file.size()), std::string::npos) << stored.substr(file.size());
}

TEST_F(DataFileReadTest, LeavingWhileTheFileIsReadIsOrderly)
{
    const std::string file = PointLines(1, 200);
    ReadGate gate;
    StartOn(file);
    ASSERT_TRUE(Frame().m_dataFile.LoadPending());
    gate.Open();
    Stop();  // waits for the worker; nothing is written
    EXPECT_EQ(ReadDeviceFile(kSog), file);
    EXPECT_TRUE(boxes_->Boxes().empty());
}

// Leaving while a large file is read stops the read within a block: the worker
// is told to stop while it reads, nothing of the file is taken in or written.
TEST_F(DataFileReadTest, LeavingStopsTheReadWithinABlock)
{
    std::string file;
    while (file.size() < (4u << 20))
        file += PointLines(1, 2000);
    std::mutex m;
    std::condition_variable reading;
    bool started = false, told = false;
    CDataFileStore::s_onBackgroundBlock = [&](const CDataFileStore& read) {
        std::unique_lock lock(m);
        if (started)
            return;
        started = true;
        reading.notify_all();
        // The read waits here until it is told to stop, or a generous bound passes.
        for (int i = 0; i < 3000 && !read.StopRequested(); ++i) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
        }
        told = read.StopRequested();
    };
    StartOn(file);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(reading.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
    }
    Frame().OrderlyExit();
    EXPECT_TRUE(TakeQuitCode().has_value());
    EXPECT_FALSE(Frame().m_dataFile.LoadPending());
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 0) << "nothing of the read is taken in";
    Stop();
    CDataFileStore::s_onBackgroundBlock = nullptr;
    EXPECT_TRUE(told) << "the read was told to stop while it read";
    EXPECT_EQ(ReadDeviceFile(kSog), file);
    EXPECT_TRUE(boxes_->Boxes().empty());
}

// A data file that could not be read is said with its name and why, words apart;
// nothing is stored into it afterwards, and storing says so, naming it.
TEST_F(DataFileReadTest, AFileThatCouldNotBeReadTakesNoRecordAndSaysWhy)
{
    Start();
    Stop();
    std::filesystem::remove(*ResolveHostPath(kSog));
    std::filesystem::create_directory(*ResolveHostPath(kSog));  // read as a file, it cannot be
    boxes_->Answer(IDOK);
    CommandLineOptions options;
    options.view = kViewMap;
    Start(options);
    WaitForRead();
    ASSERT_FALSE(boxes_->Boxes().empty());
    CDataFileStore& store = Frame().m_dataFile;
    const std::wstring said = boxes_->Boxes().back().text;
    const std::wstring failed = LoadStringW(519) + L" " + store.FilePath() + L" " + LoadStringW(202) + L"!";
    EXPECT_EQ(said.rfind(failed, 0), 0u) << WideToUtf8(said);
    EXPECT_GT(said.size(), failed.size() + 2) << "and why";
    FeatureAttributes a;
    a.name = L"NEW";
    ASSERT_TRUE(store.CreateFeature(a, &Frame().m_graph));
    store.epochBuffer.Clear();
    ASSERT_TRUE(store.epochBuffer.AddEpoch(Fix(1), false));
    EXPECT_FALSE(store.AppendCurrentFeature(true));
    EXPECT_EQ(store.LastWriteError().find(store.FilePath()), 0u) << WideToUtf8(store.LastWriteError());
    EXPECT_NE(store.FilePath().find(L"PLProject.sog"), std::wstring::npos);
    EXPECT_EQ(store.LastWriteError().find(L"cannot open"), std::wstring::npos) << "the reason is the read's";
    std::filesystem::remove(*ResolveHostPath(kSog));
}

// Lines that give no record are said once, with their number and the file, when
// the file is read at start on a worker and when it is opened on this thread;
// they stay in the file as they were.
TEST_F(DataFileReadTest, LinesThatGiveNoRecordAreSaidOnce)
{
    const std::string damaged = "1,[LI?NE],0,L1,30.5,114.3,garbage\r\nnot a record at all\r\n";
    const std::string file = PointLines(1, 3) + damaged + PointLines(4, 2);
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "read at start" : "opened from the menu");
        const size_t before = atStart ? 0 : boxes_->Boxes().size();
        if (atStart) {
            Start();
            Stop();
            WriteDeviceFile(kSog, file);
            boxes_->Answer(IDOK);
            Start();
            WaitForRead();
        } else {
            boxes_->Answer(IDOK);
            ASSERT_TRUE(Frame().NewDataFile(L"Other.sog"));
            ASSERT_TRUE(Frame().OpenDataFile(L"PLProject.sog"));
            PumpUntilIdle();
        }
        ASSERT_EQ(boxes_->Boxes().size(), before + 1);
        const MessageBoxRecord box = boxes_->Boxes().back();
        EXPECT_NE(box.text.find(L"PLProject.sog"), std::wstring::npos) << WideToUtf8(box.text);
        EXPECT_NE(box.text.find(L" 2 "), std::wstring::npos) << WideToUtf8(box.text);
        EXPECT_EQ(box.caption, L"Warning");
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 5);
    }
    // A rewrite keeps them byte for byte.
    ASSERT_TRUE(Frame().m_dataFile.Save());
    EXPECT_NE(ReadDeviceFile(kSog).find(damaged), std::string::npos);
}

// A large file opened from the menu is read on a worker while the window answers
// (what is typed meanwhile is let go); the result is as if read on this thread.
TEST_F(DataFileReadTest, ALargeFileOpenedFromTheMenuIsReadWhileTheWindowAnswers)
{
    Start();
    WaitForRead();
    const std::wstring data = L"\\Application Data\\PLProject\\Data\\";
    WriteDeviceFile(data + L"Big.sog", PointLines(1, 40) + "not a record at all\r\n");
    const HWND frame = Frame().GetSafeHwnd();
    bool answered = false, whileReading = false;
    int keys = 0;
    {
        ReadGate gate;
        SetMessageObserver([&](HWND hwnd, UINT msg, WPARAM, LPARAM) {
            if (msg == WM_KEYDOWN) ++keys;
            if (msg != WM_NULL || hwnd != frame || answered) return;
            answered = true;
            whileReading = Frame().m_dataFile.LoadPending();
            gate.Open();
        });
        PostMessageW(frame, WM_KEYDOWN, 0x0D, 0);
        PostMessageW(frame, WM_NULL, 0, 0);
        boxes_->Answer(IDOK);
        ASSERT_TRUE(Frame().OpenDataFile(L"Big.sog"));
        SetMessageObserver(nullptr);
    }
    EXPECT_TRUE(answered && whileReading) << "the window did not answer while the file was read";
    EXPECT_EQ(keys, 0) << "a key pressed during the read was acted on";
    CDataFileStore& store = Frame().m_dataFile;
    EXPECT_FALSE(store.LoadPending());
    ASSERT_EQ(store.GetFeatureCount(), 40);
    ExpectGrid(*store.GetFeature(39), 40);
    ASSERT_EQ(boxes_->Boxes().size(), 1u) << "the line kept is said once";
    EXPECT_EQ(store.FilePath(), L"Application Data\\PLProject\\Data\\Big.sog");

    // A file that cannot be read leaves the open one in place.
    std::filesystem::create_directory(Host(data + L"Folder.sog"));
    EXPECT_FALSE(Frame().OpenDataFile(L"Folder.sog"));
    EXPECT_EQ(store.GetFeatureCount(), 40);
    EXPECT_EQ(store.FilePath(), L"Application Data\\PLProject\\Data\\Big.sog");
}

// The worker computes the grid in a copy of the coordinate system installed as
// the read starts; one installed while the file is read is the one every record
// held afterwards is placed in: the file's, read at start or from the menu, and
// the open file's own when the read fails.
TEST_F(DataFileReadTest, ACoordinateSystemInstalledDuringTheReadPlacesTheRecords)
{
    const std::wstring data = L"\\Application Data\\PLProject\\Data\\";
    WriteDeviceFile(data + L"Big.sog", PointLines(1, 40));
    std::filesystem::create_directories(Host(data + L"Folder.sog"));
    double shift = 0;
    // Installs a grid 100 m further north each time.
    auto install = [&] {
        CoordSysParams cs = Frame().m_coordSys;
        cs.UseNum = 1;
        cs.szdCorrectX = (shift += 100.0);
        Frame().InstallCoordSys(cs);
    };
    {
        SCOPED_TRACE("read at start");
        ReadGate gate;
        StartOn(PointLines(1, 30));
        ASSERT_TRUE(Frame().m_dataFile.LoadPending());
        install();
        gate.Open();
        WaitForRead();
        ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 30);
        ExpectGrid(*Frame().m_dataFile.GetFeature(0), 1);
        ExpectGrid(*Frame().m_dataFile.GetFeature(29), 30);
    }
    // From the menu the window answers during the read: the first message it
    // takes installs the system, then lets the worker read.
    for (const wchar_t* name : {L"Big.sog", L"Folder.sog"}) {
        SCOPED_TRACE(WideToUtf8(name));
        const HWND frame = Frame().GetSafeHwnd();
        bool installed = false;
        {
            ReadGate gate;
            SetMessageObserver([&](HWND hwnd, UINT msg, WPARAM, LPARAM) {
                if (msg != WM_NULL || hwnd != frame || installed) return;
                installed = Frame().m_dataFile.LoadPending();
                install();
                gate.Open();
            });
            PostMessageW(frame, WM_NULL, 0, 0);
            boxes_->Answer(IDOK);
            EXPECT_EQ(Frame().OpenDataFile(name), name == std::wstring(L"Big.sog"));
            SetMessageObserver(nullptr);
        }
        ASSERT_TRUE(installed) << "the system was not installed during the read";
        CDataFileStore& store = Frame().m_dataFile;
        ASSERT_EQ(store.GetFeatureCount(), 40);
        ExpectGrid(*store.GetFeature(0), 1);
        ExpectGrid(*store.GetFeature(39), 40);
    }
}

// The store's own read on a worker: a failed read leaves the store as it was and
// says so; a good one replaces it; a store destroyed while reading waits for it.
TEST(DataFileStoreRead, AFailedReadLeavesTheStoreAsItWas)
{
    const std::string root = (std::filesystem::temp_directory_path() / "pelagor-store-read-XXXXXX").string();
    std::string folder = root;
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_TRUE(SetDeviceRoot(folder));
    {
        std::ofstream(folder + "/good.sog", std::ios::binary) << PointLines(1, 4);
        std::ofstream(folder + "/two.sog", std::ios::binary) << PointLines(1, 2);
        std::filesystem::create_directory(folder + "/folder.sog");
    }
    CDataFileStore store;
    ASSERT_TRUE(store.Load(L"\\good.sog", nullptr));
    std::vector<bool> said;
    ASSERT_TRUE(store.StartLoad(L"\\folder.sog", nullptr, [&](bool ok) { said.push_back(ok); }));
    EXPECT_FALSE(store.FinishLoad());
    EXPECT_EQ(said, std::vector<bool>{false});
    EXPECT_EQ(store.GetFeatureCount(), 4);
    EXPECT_EQ(store.FilePath(), L"\\good.sog");
    EXPECT_FALSE(store.StartLoad(L"", nullptr, nullptr));

    ASSERT_TRUE(store.StartLoad(L"\\two.sog", nullptr, [&](bool ok) { said.push_back(ok); }));
    EXPECT_EQ(store.GetFeatureCount(), 2) << "a call that needs the records takes the read in";
    EXPECT_EQ(said, (std::vector<bool>{false, true}));
    EXPECT_EQ(store.FilePath(), L"\\two.sog");
    {
        CDataFileStore leaving;
        ASSERT_TRUE(leaving.StartLoad(L"\\good.sog", nullptr, [&](bool ok) { said.push_back(ok); }));
    }
    EXPECT_EQ(said.size(), 2u) << "a read dropped with its store is not taken in";
    std::filesystem::remove_all(folder);
}
