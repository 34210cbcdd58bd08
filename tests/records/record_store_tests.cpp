// Storing points on the program's real frame: the hardware keys through the
// keyboard hook, the record dialog fed by the fix road, its averaging and
// recording conditions, the create dialog with its bad entries, the data file,
// its backup, the static file's point tags and the coordinate library.
#include "AppTestEnv.h"

#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/ProjectDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Input.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/TopView.h"
#include "sim/BinEncoder.h"
#include "tests/PumpUntil.h"
#include "tests/records/RecordTestSupport.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Text.h"
#include "datastore/DataFileStore.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBoxWindow.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {
using RecordDlg = CDataFileRecordCorDlg;
using CreateDlg = CDataFileRecordCreateDlg;

class RecordStoreTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        StartProgram(LANG_ID_ENGLISH);
    }
};
}  // namespace

TEST_F(RecordStoreTest, StoreKeyOpensTheRecordDialogAndDoubleLookoverKeyTheLookover)
{
    // 57, 56, 57: the store runs for 56; the two 57s are no double press.
    int opened = 0;
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& d) {
        ++opened;
        // Keys wait while the record screen is open.
        EXPECT_FALSE(Frame().HardwareKeysEnabled());
        D().Key(kVkStore);
        D().Pump();
        D().Click(IDCANCEL, &d);
    });
    D().Key(kVkLookover);
    D().Key(kVkStore);
    D().Key(kVkLookover);
    D().Pump();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Frame().HardwareKeysEnabled());
    EXPECT_EQ(Frame().RecentKeys(), (std::vector<DWORD>{57}));
    // A second 57 now is a double press: the look-over opens and the list empties.
    bool lookover = false;
    D().OnNextDialog(324, [&](CDialog& d) {
        lookover = true;
        EXPECT_FALSE(Frame().HardwareKeysEnabled());
        D().Click(IDOK, &d);
    });
    D().Key(kVkLookover);
    D().Pump();
    EXPECT_TRUE(lookover);
    EXPECT_TRUE(Frame().RecentKeys().empty());
    // Keys without an action: the list keeps the four most recent.
    for (UINT scan : {30u, 31u, 32u, 33u, 34u})
        D().Key('A', scan);
    D().Pump();
    EXPECT_EQ(Frame().RecentKeys(), (std::vector<DWORD>{31, 32, 33, 34}));
    // After any number of other keys, two presses of the look-over key open it.
    for (int others = 0; others < 5; ++others) {
        SCOPED_TRACE(others);
        for (int i = 0; i < others; ++i)
            D().Key('A', 30u + static_cast<UINT>(i));
        bool opened = false;
        D().OnNextDialog(324, [&](CDialog& d) {
            opened = true;
            D().Click(IDOK, &d);
        });
        D().Key(kVkLookover);
        D().Key(kVkLookover);
        D().Pump();
        ASSERT_TRUE(opened);
    }
    // The double compass key opens the compass, the next double press closes it.
    D().Key(kVkCompass);
    D().Key(kVkCompass);
    D().Pump();
    EXPECT_TRUE(Frame().RecentKeys().empty());
    EXPECT_NE(Frame().CompassDialog(), nullptr);
    D().Key(kVkCompass);
    D().Key(kVkCompass);
    D().Pump();
    EXPECT_EQ(Frame().CompassDialog(), nullptr);
    // The keys also reach the focused window: the hook only listens.
    EXPECT_TRUE(D().UnexpectedDialogs().empty());
}

// A key that opens a screen never opens it over another modal dialog: it waits
// until that dialog is closed, then its screen comes.
TEST_F(RecordStoreTest, StoreAndLookoverKeysWaitUntilNoModalDialogIsUp)
{
    for (const std::vector<UINT>& keys : {std::vector<UINT>{kVkStore}, std::vector<UINT>{kVkLookover, kVkLookover}}) {
        const UINT screen = keys.size() == 1 ? RecordDlg::kTemplate : 324u;
        const size_t before = D().ShownDialogs().size();
        D().OnNextDialog(CDataFileProjectInfoDlg::kTemplate, [&](CDialog& info) {
            for (UINT vk : keys)
                D().Key(vk);
            D().Pump();
            EXPECT_EQ(D().ShownDialogs().size(), before + 1) << "nothing opened over the dialog";
            EXPECT_EQ(Frame().WaitingKey(), keys.size() == 1 ? 56u : 57u);
            D().Click(IDOK, &info);
        });
        D().OnNextDialog(screen, [&](CDialog&) { D().Key(VK_ESCAPE); });
        ChooseCommand(D(), Frame(), ID_MAIN_PROJECT, ID_PROJECT_INFO);
        D().Pump();
        const std::vector<UINT> shown = D().ShownDialogs();
        EXPECT_EQ(std::vector<UINT>(shown.begin() + static_cast<long>(before), shown.end()),
                  (std::vector<UINT>{CDataFileProjectInfoDlg::kTemplate, screen}));
        EXPECT_EQ(Frame().WaitingKey(), 0u);
    }
}

namespace {
// The program started anew on a device whose default project is there, its boxes
// shown as a person sees them.
class KeysAtStartTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        UseLanguage(LANG_ID_ENGLISH);
        Start();
        sog_ = Frame().m_dataFile.FilePath();
        ASSERT_FALSE(sog_.empty());
        Stop();
        boxes_.reset();
        InstallMessageBoxWindows();
        driver_ = std::make_unique<UiTestDriver>(UiTestDriver::ShowMessageBoxes);
    }
    void TearDown() override
    {
        RecordTest::TearDown();
        SetMessageBoxPresenter(nullptr);
        CMainFrame::s_readInBackgroundFrom = uint64_t{1} << 20;
    }
    // The record dialog a store key opens is counted and closed.
    void CountRecordDialog()
    {
        D().OnNextDialog(RecordDlg::kTemplate, [this](CDialog& d) {
            ++recordDialogs_;
            D().Click(IDCANCEL, &d);
        });
    }
    // The first tick's note of the receiver port that does not open, read and closed.
    void FirstTick()
    {
        D().OnNextDialog(0, [this](CDialog& box) { D().Click(IDOK, &box); });
        AdvanceClock(1000);
        D().Pump();
    }
    std::wstring sog_;
    int recordDialogs_ = 0;
};
}  // namespace

// A store key pressed while the start's box about the data file is up is not
// lost: its record dialog opens once the box is closed, never over it. The box
// comes before the window when the file is read as the frame is made, after it
// when the file is read on a worker while the window comes up.
TEST_F(KeysAtStartTest, AStoreKeyPressedUnderTheStartsDataFileBoxWaitsForIt)
{
    for (const uint64_t worker : {uint64_t{1} << 20, uint64_t{0}}) {
        SCOPED_TRACE(worker ? "read as the frame is made" : "read on a worker");
        CMainFrame::s_readInBackgroundFrom = worker;
        WriteDeviceFile(sog_, "no record a reader takes\r\n");
        bool boxShown = false;
        recordDialogs_ = 0;
        D().OnNextDialog(0, [&](CDialog& box) {
            boxShown = true;
            auto* message = dynamic_cast<CMessageBoxDialog*>(&box);
            ASSERT_NE(message, nullptr);
            EXPECT_NE(message->Text().find(L".sog"), std::wstring::npos) << WideToUtf8(message->Text());
            D().Key(kVkStore);
            D().Pump();
            EXPECT_EQ(recordDialogs_, 0) << "nothing opens over the box";
            D().Click(IDOK, &box);
        });
        CountRecordDialog();
        Start();
        PumpUntil([&] { return recordDialogs_ > 0; });
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(recordDialogs_, 1);
        FirstTick();
        EXPECT_EQ(recordDialogs_, 1);
        Stop();
    }
}

// So is one pressed in the program's first second, before its first tick.
TEST_F(KeysAtStartTest, AStoreKeyPressedInTheFirstSecondIsHeard)
{
    Start();
    CountRecordDialog();
    D().Key(kVkStore);
    D().Pump();
    FirstTick();
    EXPECT_EQ(recordDialogs_, 1);
}

TEST_F(RecordStoreTest, DataSaveGreysWithTheReceiverPortClosed)
{
    ASSERT_FALSE(Frame().m_gpsPort.IsOpen());
    EXPECT_FALSE(CommandEnabled(ID_DATA_SAVE));
    EXPECT_TRUE(CommandEnabled(33057));  // Lookover
}

TEST_F(RecordStoreTest, AveragedPointRefusedWhilePdopIsOverTheLimitThenStored)
{
    RecordPar& p = Frame().m_params.m_RecordPar;
    p.nRecordForm = 1;
    p.nSmoothTimes = 10;
    p.dMaxPDOP = 3.0;
    p.nAddToCorLibType = 3;
    p.strName = L"P009";
    p.AntPar.dHgt = 1.8;
    p.AntPar.nMakesureMode = 1;
    const uintmax_t bakBefore = FileSize(Frame().m_dataFile.BackupPath());

    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Text(RecordDlg::kState, &d), L"Collecting...");
        EXPECT_EQ(D().Text(RecordDlg::kRecordForm, &d), L"Smooth 0/10");
        EXPECT_FALSE(D().Enabled(RecordDlg::kLookover, &d));
        // PDOP 4 is over the limit of 3: shown and not counted.
        Feed(FixAt(0, 4.0));
        EXPECT_EQ(D().Text(RecordDlg::kState, &d), L"Pause-PDOP Too Big");
        EXPECT_EQ(Frame().m_dataFile.epochBuffer.GetSize(), 0);
        // A solution of no value is nowhere.
        for (int i = 0; i < 10; ++i) {
            Feed(FixAt(i, 1.5, 0.01 * (i % 2 ? 1 : -1)));
            if (i == 3) {
                EXPECT_EQ(D().Text(RecordDlg::kRecordForm, &d), L"Smooth 4/10");
                EXPECT_EQ(D().Text(RecordDlg::kState, &d), L"Collecting...");
            }
        }
        EXPECT_EQ(D().Text(RecordDlg::kState, &d), L"Collect Finish");
        EXPECT_TRUE(D().Enabled(RecordDlg::kLookover, &d));
        EXPECT_EQ(D().Text(RecordDlg::kRecordForm, &d), L"Smooth-ReCollect");
        // Further fixes are ignored once the point is complete.
        Feed(FixAt(20, 1.5, 5.0));
        EXPECT_EQ(Frame().m_dataFile.epochBuffer.GetSize(), 10);
        D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
            EXPECT_EQ(D().Text(CreateDlg::kName, &c), L"P009");
            EXPECT_TRUE(D().Visible(CreateDlg::kLibrary, &c));
            EXPECT_FALSE(D().Visible(CreateDlg::kNumber, &c));
            TypeIntoCombo(CreateDlg::kProperty, L"树", c);
            D().Click(IDOK, &c);
        });
        // The antenna height is confirmed before the element is made.
        D().OnNextDialog(170, [&](CDialog& a) {
            EXPECT_EQ(D().Text(1081, &a), L"1.800m");
            D().SetEditText(1081, L"1.750", &a);
            D().Click(IDOK, &a);
        });
        D().Click(IDOK, &d);
    });
    D().Key(kVkStore);
    D().Pump();

    // One averaged line in the data file, the ten epochs in its backup.
    const std::vector<std::string> sog = Lines(Frame().m_dataFile.FilePath());
    ASSERT_EQ(sog.size(), 1u);
    EXPECT_NE(sog[0].find(",[POINT],0,P009,"), std::string::npos) << sog[0];
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    const CFeature* point = Frame().m_dataFile.GetFeature(0);
    EXPECT_NEAR(point->vertices.at(0).latitude, kLat + 0.0, 1e-9);
    EXPECT_NEAR(point->attributes.antennaHeight, 1.75, 1e-12);
    EXPECT_EQ(point->attributes.remark, L"树");
    EXPECT_GT(FileSize(Frame().m_dataFile.BackupPath()), bakBefore);
    EXPECT_EQ(Lines(Frame().m_dataFile.BackupPath()).size(), 10u);
    // The point is finished: nothing stays current, and the next name counts on.
    EXPECT_EQ(Frame().m_dataFile.CurrentFeature(), nullptr);
    EXPECT_EQ(p.strName, L"P010");
    // Plane and geodetic entries in the coordinate library.
    const std::vector<std::string> lib = Lines(CorLibFile());
    ASSERT_EQ(lib.size(), 2u);
    EXPECT_NE(lib[0].find("P009"), std::string::npos);
    // The parameter set was saved with the new name.
    EXPECT_NE(ReadDeviceFile(ParameterFile()).find("P010"), std::string::npos);
}

namespace {
// Stores a new element of `form` through the store key from `fixes` fixes
// starting at second `first`; `setup` sees the create dialog before its OK.
void StoreElement(RecordTest& t, UiTestDriver& d, int form, int first,
                  const std::function<void(CDialog&)>& setup = {})
{
    d.OnNextDialog(RecordDlg::kTemplate, [&, form, first](CDialog& rec) {
        t.FeedFix(first);
        d.OnNextDialog(CreateDlg::kTemplate, [&, form](CDialog& c) {
            d.SelectListRow(CreateDlg::kFormList, form, &c);
            if (setup)
                setup(c);
            d.Click(IDOK, &c);
        });
        d.Click(IDOK, &rec);
    });
    d.Key(kVkStore);
    d.Pump();
}
}  // namespace

TEST_F(RecordStoreTest, LineRecordedAutomaticallyByTimeUntilItsVertexNumber)
{
    RecordPar& p = Frame().m_params.m_RecordPar;
    p.nElementInterval = 2;
    p.strName = L"L1";
    StoreElement(*this, D(), kFormLine, 0, [&](CDialog& c) {
        // A line shows its number and its way of taking vertices.
        EXPECT_TRUE(D().Visible(CreateDlg::kNumber, &c));
        EXPECT_FALSE(D().Visible(CreateDlg::kLibrary, &c));
        D().SelectCombo(CreateDlg::kNumber, 2, &c);       // "3"
        D().SelectCombo(CreateDlg::kElementMode, 1, &c);  // "Auto-By Time"
    });
    ASSERT_TRUE(Frame().AutoRecording());
    CFeature* line = Frame().m_dataFile.CurrentFeature();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->attributes.form, kFormLine);
    EXPECT_EQ(D().Text(IDC_TOP_COUNT, Frame().TopView()), L"1");
    // Every fix goes by the interval: 1 s is too soon, 2 s is due.
    for (int s = 1; s <= 6; ++s)
        FeedFix(s, 1.0 * s);
    EXPECT_EQ(line->vertices.size(), 3u);
    // The third vertex ended it: recording stopped, the line is no longer current.
    EXPECT_FALSE(Frame().AutoRecording());
    EXPECT_EQ(Frame().m_dataFile.CurrentFeature(), nullptr);
    EXPECT_EQ(D().Text(IDC_TOP_COUNT, Frame().TopView()), L"");
    const std::vector<std::string> sog = Lines(Frame().m_dataFile.FilePath());
    ASSERT_EQ(sog.size(), 3u);
    for (const std::string& l : sog)
        EXPECT_NE(l.find(",[LINE],"), std::string::npos) << l;
    EXPECT_EQ(Frame().m_params.m_RecordPar.nNumber, 3);
}

TEST_F(RecordStoreTest, StoreKeyAsksBeforeStoppingAutomaticRecording)
{
    Frame().m_params.m_RecordPar.nElementInterval = 5;
    StoreElement(*this, D(), kFormSurface, 0, [&](CDialog& c) {
        D().SelectCombo(CreateDlg::kNumber, 0, &c);       // "Absoluteness"
        D().SelectCombo(CreateDlg::kElementMode, 2, &c);  // "Auto-By Distance"
    });
    ASSERT_TRUE(Frame().AutoRecording());
    EXPECT_EQ(Frame().m_params.m_RecordPar.nNumber, 0);
    for (int s = 1; s <= 4; ++s)
        FeedFix(s, 6.0 * s);
    EXPECT_EQ(Frame().m_dataFile.CurrentFeature()->vertices.size(), 5u);
    // "Record Set" waits while the collection runs.
    EXPECT_FALSE(CommandEnabled(32883));
    // Cancel keeps collecting; OK stops.
    D().Boxes().Answer(IDCANCEL).Answer(IDOK);
    D().Key(kVkStore);
    D().Pump();
    EXPECT_TRUE(Frame().AutoRecording());
    D().Key(kVkStore);
    D().Pump();
    EXPECT_FALSE(Frame().AutoRecording());
    EXPECT_EQ(Frame().m_dataFile.CurrentFeature(), nullptr);
    const std::vector<MessageBoxRecord> boxes = D().Boxes().Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Automatically collecting at present,stop or not?");
    EXPECT_EQ(boxes[0].caption, L"Warning");
    // The next press opens the record dialog again.
    bool opened = false;
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& d) {
        opened = true;
        D().Click(IDCANCEL, &d);
    });
    D().Key(kVkStore);
    D().Pump();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(CommandEnabled(32883));
}

TEST_F(RecordStoreTest, AddToTheLineStillBeingCollected)
{
    StoreElement(*this, D(), kFormLine, 0);  // by hand: no automatic recording
    EXPECT_FALSE(Frame().AutoRecording());
    ASSERT_NE(Frame().m_dataFile.CurrentFeature(), nullptr);
    const std::wstring name = Frame().m_dataFile.CurrentFeature()->attributes.name;
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Text(RecordDlg::kAction, &d), L"Add To " + name);
        FeedFix(3, 1.0, 4.0);
        D().Click(IDOK, &d);
    });
    D().Key(kVkStore);
    D().Pump();
    EXPECT_EQ(Frame().m_dataFile.CurrentFeature()->vertices.size(), 2u);
    EXPECT_EQ(Lines(Frame().m_dataFile.FilePath()).size(), 2u);
}

TEST_F(RecordStoreTest, BadEntriesInTheCreateDialogAreRefusedAndNothingIsStored)
{
    struct Case {
        const char* what;
        int form;  // -1: no row selected
        const wchar_t* name;
        const wchar_t* property;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"comma in the name", 0, L"P1,2", L"", L"A Name, Property or Value may not hold a Comma or a Line Break, Please Input Again!"},
        {"comma in the property of a line", 1, L"P1", L"a,b", L"A Name, Property or Value may not hold a Comma or a Line Break, Please Input Again!"},
        {"Edit... as the property", 0, L"P1", L"Edit...", L"\"Edit...\" is not a Property, Please Input Again!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D().Boxes().Answer(IDOK);
        D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
            FeedFix(0);
            D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& cr) {
                D().SelectListRow(CreateDlg::kFormList, c.form, &cr);
                D().SetEditText(CreateDlg::kName, c.name, &cr);
                TypeIntoCombo(CreateDlg::kProperty, c.property, cr);
                D().Click(IDOK, &cr);
                EXPECT_FALSE(cr.HasEnded());
                D().Click(IDCANCEL, &cr);
            });
            D().Click(IDOK, &rec);
        });
        D().Key(kVkStore);
        D().Pump();
        ASSERT_FALSE(D().Boxes().Boxes().empty());
        EXPECT_EQ(D().Boxes().Boxes().back().text, c.message);
        EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
    }
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 0);
    EXPECT_TRUE(Lines(Frame().m_dataFile.FilePath()).empty());
}

TEST_F(RecordStoreTest, OkWithoutEpochsDoesNothingAndCancelStoresNothing)
{
    D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& d) {
        // A fix that is not 3D counts for nothing.
        Feed(FixAt(0, 1.0, 0, 0, 1));
        EXPECT_EQ(D().Text(RecordDlg::kState, &d), L"Pause-Not Dif 3D");
        D().Click(IDOK, &d);
        EXPECT_FALSE(d.HasEnded());
        FeedFix(1);
        D().Click(IDCANCEL, &d);
    });
    Frame().m_params.m_RecordPar.nRecordCondition = 1;
    D().Key(kVkStore);
    D().Pump();
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 0);
    // Once closed, the dialog gets no more fixes.
    EXPECT_EQ(Frame().RecordDialog(), HWND{0});
}

TEST_F(RecordStoreTest, ExtendedPropertiesAreAskedAndTheFirstCountsOn)
{
    Frame().m_params.m_RecordPar.nUseExtProperty = 1;
    PropertyTemplateList& templates = Frame().m_project.templates;
    templates.FreeStorage();
    for (const wchar_t* title : {L"编号", L"材质", L"备注"}) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = title;
        if (std::wstring(title) == L"材质") {
            t->AddOption(L"木");
            t->AddOption(L"铁");
        }
        templates.Add(std::move(t));
    }
    Frame().LastExtValues() = {L"N07", L"木"};
    D().OnNextDialog(CDataFileRecordCreatePropertyExtDlg::kTemplate, [&](CDialog& e) {
        auto* list = D().Get<CListCtrl>(CDataFileRecordCreatePropertyExtDlg::kList, &e);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(1, 1), L"材质");
        EXPECT_EQ(list->GetItemText(2, 2), L"");
        // The second row's value picked from its options.
        D().OnNextDialog(CDataFileRecordCreatePropertyExtEditDlg::kTemplate, [&](CDialog& v) {
            EXPECT_EQ(D().Text(CDataFileRecordCreatePropertyExtEditDlg::kTitle, &v), L"材质:");
            D().SelectListBox(CDataFileRecordCreatePropertyExtEditDlg::kOptions, 1, &v);
            EXPECT_EQ(D().Text(CDataFileRecordCreatePropertyExtEditDlg::kValue, &v), L"铁");
            D().Click(IDOK, &v);
        });
        D().SelectListRow(CDataFileRecordCreatePropertyExtDlg::kList, 1, &e);
        // A typed value with a comma is refused in the value dialog.
        D().Boxes().Answer(IDOK);
        D().OnNextDialog(CDataFileRecordCreatePropertyExtEditDlg::kTemplate, [&](CDialog& v) {
            D().SetEditText(CDataFileRecordCreatePropertyExtEditDlg::kValue, L"x,y", &v);
            D().Click(IDOK, &v);
            EXPECT_FALSE(v.HasEnded());
            D().Click(IDCANCEL, &v);
        });
        D().SelectListRow(CDataFileRecordCreatePropertyExtDlg::kList, 2, &e);
        D().Click(IDOK, &e);
    });
    StoreElement(*this, D(), kFormPoint, 0);
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 1);
    EXPECT_EQ(Frame().m_dataFile.GetFeature(0)->attributes.extProperties,
              (std::vector<std::wstring>{L"N07", L"铁", L""}));
    EXPECT_EQ(Frame().LastExtValues(), (std::vector<std::wstring>{L"N08", L"铁", L""}));
    const std::vector<std::string> sog = Lines(Frame().m_dataFile.FilePath());
    ASSERT_EQ(sog.size(), 1u);
    EXPECT_NE(sog[0].find(WideToMb(L"N07,铁,")), std::string::npos) << sog[0];
}

namespace {
class RecordScreensTest : public RecordTest {};
}  // namespace

TEST_F(RecordScreensTest, RecordAndCreateScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        if (driver_) {
            driver_.reset();
            Stop();
        }
        StartProgram(lang);
        RecordPar& p = Frame().m_params.m_RecordPar;
        p.nUseExtProperty = 1;
        p.strName = L"P001";
        p.strRemark = L"电杆";
        Frame().OptionList().ClearOptions();
        Frame().OptionList().AddOption(L"电杆");
        Frame().OptionList().AddOption(L"Manhole");
        PropertyTemplateList& templates = Frame().m_project.templates;
        templates.FreeStorage();
        for (const wchar_t* title : {L"编号", L"Material"}) {
            auto t = std::make_unique<PropertyTemplate>();
            t->strTitle = title;
            t->AddOption(L"木");
            templates.Add(std::move(t));
        }
        Frame().LastExtValues() = {L"N07"};
        const int before = Frame().m_dataFile.GetFeatureCount();
        D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
            FeedFix(0, 0.004, -0.002);
            D().Pump();
            EXPECT_TRUE(MatchesGolden("record" + suffix, RECT{0, 143, 477, 587}));
            D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
                D().SelectListRow(CreateDlg::kFormList, kFormLine, &c);
                D().Pump();
                EXPECT_TRUE(MatchesGolden("record_create" + suffix, RECT{0, 143, 477, 587}));
                D().SelectListRow(CreateDlg::kFormList, kFormPoint, &c);
                D().Click(IDOK, &c);
            });
            D().OnNextDialog(CDataFileRecordCreatePropertyExtDlg::kTemplate, [&](CDialog& e) {
                D().Pump();
                EXPECT_TRUE(MatchesGolden("record_ext" + suffix, RECT{0, 143, 477, 587}));
                D().OnNextDialog(CDataFileRecordCreatePropertyExtEditDlg::kTemplate, [&](CDialog& v) {
                    D().Pump();
                    EXPECT_TRUE(MatchesGolden("record_ext_value" + suffix, RECT{0, 143, 477, 587}));
                    D().Click(IDCANCEL, &v);
                });
                D().SelectListRow(CDataFileRecordCreatePropertyExtDlg::kList, 0, &e);
                D().Click(IDCANCEL, &e);
            });
            D().Click(IDOK, &rec);
        });
        D().Key(kVkStore);
        D().Pump();
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), before + 1);
    }
}

namespace {
// The point indices of a feature as a fresh read of the data file gives them.
std::vector<int32_t> IndicesInFile(const std::wstring& path, int32_t id)
{
    CDataFileStore read;
    std::vector<int32_t> indices;
    if (!read.Load(path, nullptr))
        return indices;
    if (const CFeature* f = read.FindFeatureById(id))
        for (const auto& v : f->vertices)
            indices.push_back(PointIndexOf(v));
    return indices;
}

std::vector<int32_t> ZeroTo(int32_t n)
{
    std::vector<int32_t> all;
    for (int32_t i = 0; i < n; ++i)
        all.push_back(i);
    return all;
}
}  // namespace

// A card that fills during automatic recording, by time and by distance: the
// failure is said once, the status line counts only what the file holds, and
// the vertices held meanwhile reach the file as soon as the card takes them
// again (the next vertex, the line's end); a card still full at the exit
// leaves them in a file beside the data file, said.
TEST_F(RecordStoreTest, VerticesRecordedOnAFullCardReachTheFileOnceItTakesThem)
{
    const struct {
        int mode;         // 1 by time, 2 by distance
        int interval;     // s or m
        double step;      // metres between fixes
        bool fullAtExit;  // the card stays full to the end
    } cases[] = {{1, 1, 0.0, false}, {2, 5, 6.0, false}, {1, 1, 0.0, true}};
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == 1 ? "by time" : "by distance");
        RecordPar& p = Frame().m_params.m_RecordPar;
        p.nElementInterval = c.interval;
        const size_t boxesBefore = D().Boxes().Boxes().size();
        double north = 0;
        StoreElement(*this, D(), kFormLine, 0, [&](CDialog& d) {
            D().SelectCombo(CreateDlg::kNumber, 0, &d);  // "Absoluteness": no limit
            D().SelectCombo(CreateDlg::kElementMode, c.mode, &d);
        });
        ASSERT_TRUE(Frame().AutoRecording());
        CFeature* line = Frame().m_dataFile.CurrentFeature();
        ASSERT_NE(line, nullptr);
        const int32_t id = line->attributes.id;
        const std::wstring sog = Frame().m_dataFile.FilePath();
        auto fix = [&] {
            north += c.step;
            FeedFix(++second, north);
        };
        for (int i = 0; i < 3; ++i)
            fix();
        const size_t stored = line->vertices.size();
        ASSERT_GE(stored, 3u);
        // The card is full: the data file takes nothing.
        const std::string name = WideToUtf8(sog.substr(sog.rfind(L'\\') + 1));
        auto full = std::make_unique<IoFaultInjector>();
        full->FailAtByte(0);
        full->OnlyPathsContaining(name);
        D().Boxes().Answer(IDOK);
        for (int i = 0; i < 3; ++i)
            fix();
        const size_t recorded = line->vertices.size();
        ASSERT_EQ(recorded, stored + 3);
        const std::vector<MessageBoxRecord> boxes = D().Boxes().Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << "said once";
        // The system's reason, in the program's language ("No space left on device").
        EXPECT_NE(boxes.back().text.find(LoadStringW(8700 + ENOSPC)), std::wstring::npos) << boxes.back().text;
        EXPECT_EQ(D().Text(IDC_TOP_COUNT, Frame().TopView()), std::to_wstring(stored)) << "the count claims no more than the file";
        EXPECT_EQ(IndicesInFile(sog, id), ZeroTo(static_cast<int32_t>(stored)));
        if (!c.fullAtExit)
            full.reset();  // space freed
        // F5 ends the line.
        D().Boxes().Answer(IDOK);
        D().Key(kVkStore);
        D().Pump();
        ASSERT_FALSE(Frame().AutoRecording());
        if (!c.fullAtExit) {
            EXPECT_EQ(IndicesInFile(sog, id), ZeroTo(static_cast<int32_t>(recorded))) << "written at the line's end";
            EXPECT_EQ(Frame().m_dataFile.HeldVertexCount(), 0u);
            continue;
        }
        EXPECT_EQ(IndicesInFile(sog, id), ZeroTo(static_cast<int32_t>(stored)));
        // The exit finds the card still refusing the data file: the held
        // vertices go into a file beside it, and the box names it.
        const size_t before = D().Boxes().Boxes().size();
        D().Boxes().Answer(IDOK);
        Frame().OrderlyExit();
        EXPECT_TRUE(TakeQuitCode().has_value());
        full.reset();
        ASSERT_EQ(D().Boxes().Boxes().size(), before + 1);
        const std::wstring said = D().Boxes().Boxes().back().text;
        const std::wstring stem = sog.substr(0, sog.rfind(L'.'));
        EXPECT_NE(said.find(stem + L"-held.sog"), std::wstring::npos) << said;
        EXPECT_NE(said.find(L"3 recorded vertices"), std::wstring::npos) << said;
        // The copy holds the three lines the data file lacks; together they are the whole line.
        const std::vector<std::string> kept = Lines(stem + L"-held.sog");
        ASSERT_EQ(kept.size(), 3u);
        std::ofstream(Host(sog), std::ios::binary | std::ios::app)
            << kept[0] << "\r\n" << kept[1] << "\r\n" << kept[2] << "\r\n";
        EXPECT_EQ(IndicesInFile(sog, id), ZeroTo(static_cast<int32_t>(recorded)));
    }
}
