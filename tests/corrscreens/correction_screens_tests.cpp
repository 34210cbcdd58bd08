// The correction screens against real peers: str2str as the caster, gpsd's
// RTCM 2 reader, the simulator's second port as the receiver's network module,
// and scripted casters and modules that misbehave.
#include "ScreensTestEnv.h"

#include <algorithm>

#include "platform/ui/ComboBox.h"

#include "platform/base/Text.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/MountPointFile.h"
#include "receiver/screens/ConnectDialog.h"
#include "receiver/screens/RealtimeDialogs.h"
#include "shell/filedlg/FileDlg.h"

#include <fcntl.h>
#include <pty.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

namespace {
// External-source dialog.
constexpr int kConnection = 1090, kAddress = 1091, kMountPoint = 1092, kNetPort = 1093, kGet = 1094, kUser = 1097,
              kPassword = 1098, kAdvanced = 1106, kRead = 1107, kInterval = 1109;
// Real-time page.
constexpr int kLines = 1014, kMessages = 1015, kOpen = 1099;
// Connect dialog.
constexpr int kConnect = 1281, kSet = 1276, kStatusText = 1283;

// One row of the parameterised tests. The name goes into the golden picture paths and the test
// names; the two texts are what the screens must show in that language.
struct Language {
    LANGID id;
    const char* name;
    const wchar_t *fetched, *unauthorized;
};
const Language kLanguages[] = {
    {LANG_ID_CHINESE, "Chinese", L"获取源列表完成！", L"用户名或密码错误，或该用户名已被使用！"},
    {LANG_ID_ENGLISH, "English", L"Finish Getting Source Table!", L"Error ID or Password, or the ID is used!"}};

// Each TEST_P below runs once per row of kLanguages, so the four of them make eight tests.
class CorrectionScreensTest : public ScreensTest, public ::testing::WithParamInterface<Language> {};

// Gives an empty list for a null window or one that is no combo box, so a wrong control id shows
// up as a failed comparison and not as a crash.
std::vector<std::wstring> ComboItems(CWnd* wnd)
{
    std::vector<std::wstring> items;
    if (auto* combo = dynamic_cast<CComboBox*>(wnd))
        for (int i = 0; i < combo->GetCount(); ++i)
            items.push_back(combo->GetLBText(i));
    return items;
}

// Mount points of the "STR;" records of a source table, read as a plain client reads them.
std::vector<std::string> TableMountPoints(const std::string& table)
{
    std::vector<std::string> out;
    std::istringstream lines(table);
    std::string line;
    // For "STR;MNT;..." the next ';' is at 7, so three characters from position 4 give "MNT".
    // Without a second ';' the rest of the line is taken.
    while (std::getline(lines, line))
        if (line.rfind("STR;", 0) == 0)
            out.push_back(line.substr(4, line.find(';', 4) - 4));
    return out;
}

// Types into an editable combo: the tap in its field opens no list.
void TypeInCombo(UiTestDriver& driver, int id, const std::wstring& text, CWnd* root)
{
    driver.SetEditText(id, text, root);
    EXPECT_FALSE(driver.Get<CComboBox>(id, root)->GetDroppedState());
    EXPECT_EQ(driver.Text(id, root), text);
}

// The frame's record pointed at a caster, as a surveyor would have set it.
void UseCaster(RealtimePar& r, int port, const wchar_t* password)
{
    // Writes straight into the record the program is using, without a dialog and without saving.
    // Connection mode 0 is the caster; mode 2, used further down, is the module.
    r.nExtSourceConnectMode = 0;
    r.strNetIP = L"127.0.0.1";
    r.nNetPort = port;
    r.strNetMountpoint = L"MNT";
    r.strNetUser = L"user";
    r.strNetPassword = password;
}

// Picks the connection first, because which controls can be used depends on it. It leaves the
// dialog open, so the caller decides whether the values are kept with OK or dropped with Cancel.
void FillCaster(UiTestDriver& driver, CDialog& d, int port, const wchar_t* password)
{
    driver.SelectCombo(kConnection, 0, &d);
    TypeInCombo(driver, kAddress, L"127.0.0.1", &d);
    driver.SetEditText(kNetPort, std::to_wstring(port), &d);
    TypeInCombo(driver, kMountPoint, L"MNT", &d);
    driver.SetEditText(kUser, L"user", &d);
    driver.SetEditText(kPassword, password, &d);
}
}  // namespace

TEST_P(CorrectionScreensTest, SettingDialogsFetchTheCastersMountPointsAndSaveEveryValue)
{
    StartProgram(GetParam().id);
    const std::string lang = GetParam().name;
    Str2StrCaster caster;
    ASSERT_TRUE(caster.Ready()) << "str2str did not start";
    UiTestDriver driver;
    std::vector<std::wstring> combo;
    // Dialogs are modal: the call that opens one does not return until it has ended. Each handler
    // is therefore registered before the action that opens its dialog, and nested dialogs get
    // nested handlers.
    driver.OnNextDialog(CConfigRealtimeConfigDlg::kTemplate, [&](CDialog& d) {
        EXPECT_TRUE(MatchesGolden("../corrscreens/realtime_" + lang + ".png", ScreenRect(&d)));
        // "Use Uncorrected GPS" greys both; SBAS only the automatic connection.
        driver.SelectCombo(1087, 2, &d);
        // Control ids are unique within one dialog only: 1098 is the "Set" button here and the
        // password field (kPassword) in the external-source dialog.
        EXPECT_FALSE(driver.Enabled(1098, &d));
        EXPECT_FALSE(driver.Enabled(1173, &d));
        driver.SelectCombo(1087, 0, &d);
        EXPECT_TRUE(driver.Enabled(1098, &d));
        EXPECT_FALSE(driver.Enabled(1173, &d));
        // Type 1 is the external source, so the "Set" button now opens that dialog; the saved
        // nRealtimeType must be 1 at the end.
        driver.SelectCombo(1087, 1, &d);
        driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
            EXPECT_TRUE(MatchesGolden("../corrscreens/source_" + lang + ".png", ScreenRect(&s)));
            FillCaster(driver, s, caster.casterPort, L"pwd");
            EXPECT_FALSE(driver.Enabled(kRead, &s));
            driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
                auto& job = dynamic_cast<CConfigRealtimeConfigStateDlg&>(status);
                // The table arrives from another process in real time, so the job's own flag is
                // awaited. The idle pump after it lets the last lines reach the list before they
                // are searched and photographed.
                EXPECT_TRUE(PumpUntil([&] { return job.Runner().bSourceTableDone; }));
                PumpUntilIdle();
                EXPECT_TRUE(HasLine(driver.Find(1112, &status), GetParam().fetched));
                EXPECT_TRUE(MatchesGolden("../corrscreens/status_" + lang + ".png", ScreenRect(&status)));
                driver.Click(IDOK, &status);
            });
            driver.Click(kGet, &s);
            // Clicking Get returns after the status window has closed, so the combo is already
            // filled. The items are copied out because this dialog is gone when they are compared
            // with the file.
            combo = ComboItems(driver.Find(kMountPoint, &s));
            driver.SelectCombo(kInterval, 4, &s);  // 5s
            driver.OnNextDialog(CConfigRealtimeConfigExtsourceAdvanceDlg::kTemplate, [&](CDialog& apn) {
                EXPECT_TRUE(MatchesGolden("../corrscreens/apn_" + lang + ".png", ScreenRect(&apn)));
                // In this dialog 1107 is the access-point combo; the same number is the "Read"
                // button (kRead) in the dialog that opened it.
                TypeInCombo(driver, 1107, L"my,apn", &apn);
                // The refusal shows a message box inside the click, so its answer has to be
                // waiting beforehand.
                driver.Boxes().Answer(IDOK);
                driver.Click(IDOK, &apn);  // refused: commas break the module's commands
                ASSERT_FALSE(apn.HasEnded());
                TypeInCombo(driver, 1107, L"internet", &apn);
                driver.Click(IDOK, &apn);
                EXPECT_TRUE(apn.HasEnded());
                EXPECT_EQ(apn.Result(), IDOK);
            });
            // The access point belongs to the module: "Adv." only in module mode.
            EXPECT_FALSE(driver.Enabled(kAdvanced, &s));
            // Module mode is chosen just long enough to open "Adv.". Going back to the caster
            // afterwards checks that the access point survives the change while the saved
            // connection mode is 0.
            driver.SelectCombo(kConnection, 2, &s);
            driver.Click(kAdvanced, &s);
            driver.SelectCombo(kConnection, 0, &s);
            driver.Click(IDOK, &s);
        });
        driver.Click(1098, &d);
        driver.Click(IDOK, &d);
    });
    ASSERT_TRUE(RunRealtimeSettings(&Frame()));
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());

    // The combo and the list file hold the caster's mount points as a plain client reads them.
    const std::vector<std::string> expected = TableMountPoints(caster.SourceTable());
    // With an empty table the size check and the loop below could pass without comparing a single
    // name.
    ASSERT_FALSE(expected.empty());
    const std::vector<std::wstring> file = ReadMountPointFile();
    EXPECT_EQ(combo, file);
    ASSERT_EQ(file.size(), expected.size());
    // An entry may carry more fields after a '/', so only the part before the first one is
    // compared. An entry without '/' is taken whole, since substr accepts npos as its length.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(WideToMb(file[i].substr(0, file[i].find(L'/'))), expected[i]);

    // Every value is in the frame's record and in the saved parameter set.
    const RealtimePar& r = Frame().m_params.m_RealtimePar;
    EXPECT_EQ(r.nRealtimeType, 1);
    EXPECT_EQ(r.nExtSourceConnectMode, 0);
    EXPECT_EQ(r.strNetIP, L"127.0.0.1");
    EXPECT_EQ(r.nNetPort, caster.casterPort);
    EXPECT_EQ(r.strNetMountpoint, L"MNT");
    EXPECT_EQ(r.strNetUser, L"user");
    EXPECT_EQ(r.strNetPassword, L"pwd");
    // The fifth item (index 4) of the interval list stands for five seconds, and the record holds
    // the seconds, not the index.
    EXPECT_EQ(r.nSendGGAInterval, 5);
    EXPECT_EQ(r.APNPar.strAPNServ, L"internet");
    // Loaded into a separate object, so the comparison sees what reached the disk and not the
    // frame's memory.
    ParameterSet saved;
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_EQ(saved.m_RealtimePar, r);
}

TEST_P(CorrectionScreensTest, WrongPasswordIsShownAsTheCastersRefusal)
{
    StartProgram(GetParam().id);
    Str2StrCaster caster;
    ASSERT_TRUE(caster.Ready()) << "str2str did not start";
    // Everything but the password matches the caster, so a refusal can come from the login alone.
    UseCaster(Frame().m_params.m_RealtimePar, caster.casterPort, L"wrong");
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceConnectDlg::kTemplate, [&](CDialog& d) {
        auto& connect = dynamic_cast<CConfigRealtimeConfigExtSourceConnectDlg&>(d);
        // The dialog starts connecting by itself when it opens; no button is clicked here.
        EXPECT_TRUE(PumpUntil([&] { return !connect.Running(); }));
        EXPECT_EQ(driver.Text(kStatusText, &d), GetParam().unauthorized);
        // Stage 3 done and stage 4 failed places the failure at the last step, the one that ends
        // as done in the journey test when the password is right.
        EXPECT_EQ(connect.StageShown(3), CConfigRealtimeConfigExtSourceConnectDlg::kDone);
        EXPECT_EQ(connect.StageShown(4), CConfigRealtimeConfigExtSourceConnectDlg::kFailed);
        PumpUntilIdle();
        EXPECT_TRUE(MatchesGolden(std::string("../corrscreens/connect_refused_") + GetParam().name + ".png",
                                  ScreenRect(&d)));
        driver.Click(IDCANCEL, &d);
    });
    MenuCommand(driver, ID_MAIN_SETUP, IDC_SUB_SETUP, ID_CONNECT_EXTERNAL);
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
    // A menu that opened without a queued choice would be counted here.
    EXPECT_EQ(driver.UnexpectedMenus(), 0u);
}

TEST_P(CorrectionScreensTest, SbasDialogTakesAtMostTwoSatellitesAndTellsTheReceiver)
{
    StartProgram(GetParam().id);
    Seconds(1);  // the receiver port is open
    UiTestDriver driver;
    // Taps the middle of the row's check box instead of setting the check directly, so the list's
    // own handling of the tap is tested too. It returns the list for the checks that follow.
    auto toggle = [&](CDialog& d, int row) {
        auto* list = dynamic_cast<CListCtrl*>(driver.Find(1007, &d));
        const RECT box = list->GetCheckBoxRect(row);
        driver.TapClient(list, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
        return list;
    };
    driver.OnNextDialog(CConfigRealtimeConfigDlg::kTemplate, [&](CDialog& d) {
        driver.SelectCombo(1087, 0, &d);
        driver.OnNextDialog(CConfigRealtimeConfigSBASDlg::kTemplate, [&](CDialog& sbas) {
            PumpUntilIdle();
            EXPECT_TRUE(MatchesGolden(std::string("../corrscreens/sbas_") + GetParam().name + ".png", ScreenRect(&sbas)));
            driver.SelectCombo(1006, 1, &sbas);
            CListCtrl* list = toggle(sbas, 2);  // AOR-W, PRN 122, beside 129 and 137
            // Rows 0 and 1 start out checked, so the tap on row 2 makes three, one more than the
            // dialog accepts.
            EXPECT_TRUE(list->GetCheck(0) && list->GetCheck(1) && list->GetCheck(2));
            driver.Boxes().Answer(IDOK);
            driver.Click(IDOK, &sbas);
            // The refused OK must leave the dialog open, so that the choice can be corrected in
            // place.
            ASSERT_FALSE(sbas.HasEnded());
            EXPECT_EQ(driver.Boxes().Boxes().back().caption, L"Warning");
            // Clearing the first two rows leaves row 2 alone. PRN 122 must then move into the
            // first slot and the second must become empty, as checked after the dialogs have
            // closed.
            toggle(sbas, 0);
            toggle(sbas, 1);
            driver.Click(IDOK, &sbas);
        });
        driver.Click(1098, &d);
        driver.Click(IDOK, &d);
    });
    ASSERT_TRUE(RunRealtimeSettings(&Frame()));
    const SbasSatellitePar& sbas = Frame().m_params.m_RealtimePar.SBASPar;
    EXPECT_EQ(sbas.nMode, 1);
    EXPECT_EQ(sbas.strSat1Prn, L"122");
    EXPECT_EQ(sbas.strSat2Prn, L"");  // unchecked satellites are no longer tracked
    EXPECT_EQ(Frame().m_params.m_RealtimePar.nRealtimeType, 0);
    // The command travels over the simulated port, so the log is polled. The trailing comma pins
    // 122 as a complete first value, whatever follows it.
    ASSERT_TRUE(PumpUntil([&] { return SimLogged("$JWAASPRN,122,"); }));
    EXPECT_TRUE(PumpUntil([&] { return SimLogged("$JDIFF,WAAS"); }));
}

// A stored choice that is no item of its list (a type, a source kind, a
// connection or an SBAS mode written by another build or by hand) is shown as
// nothing chosen and comes back unchanged from an untouched OK, through every
// dialog on the way; the network fields, greyed for such a connection, do not
// hold the OK back.
TEST_P(CorrectionScreensTest, StoredChoicesTheListsDoNotHoldComeBackFromAnUntouchedOk)
{
    StartProgram(GetParam().id);
    struct Case {
        const char* name;
        int type, sourceType, connection, sbasMode, netPort;
        UINT inner;  // the dialog the "Set" button opens, or 0
        std::vector<int> unchosen;  // the combo boxes (of the innermost dialog) showing nothing chosen
    };
    // The stored numbers lie outside the lists, with -1 as a special case: it is also what
    // GetCurSel returns for no selection. Rows with inner 0 check the real-time dialog itself; the
    // others go one dialog deeper, and "source_and_connection" also carries port 0 through the
    // greyed port field.
    const Case cases[] = {
        {"type", 5, 0, 2, 0, 2101, 0, {1087}},
        {"type_minus_one", -1, 0, 2, 0, 2101, 0, {1087}},
        {"sbas_mode", 0, 0, 2, 3, 2101, CConfigRealtimeConfigSBASDlg::kTemplate, {1006}},
        {"source_and_connection", 1, 4, 7, 0, 0, CConfigRealtimeConfigExtSourceDlg::kTemplate, {1089, kConnection}},
        {"connection", 1, 1, -2, 0, 2101, CConfigRealtimeConfigExtSourceDlg::kTemplate, {kConnection}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference to the live record: the cases share one running program, and each overwrites
        // these five fields before opening the dialogs.
        RealtimePar& r = Frame().m_params.m_RealtimePar;
        r.nRealtimeType = c.type;
        r.nExtSourceType = c.sourceType;
        r.nExtSourceConnectMode = c.connection;
        r.SBASPar.nMode = c.sbasMode;
        r.nNetPort = c.netPort;
        // Copied by value, because r refers to the record the dialogs write back to and would
        // compare equal to itself.
        const RealtimePar stored = r;
        // A new driver for each case keeps handlers and records of unexpected dialogs from
        // carrying over into the next.
        UiTestDriver driver;
        const auto unchosen = [&](CDialog& d) {
            for (const int id : c.unchosen) {
                EXPECT_EQ(driver.Get<CComboBox>(id, &d)->GetCurSel(), -1) << id;
                EXPECT_EQ(driver.Text(id, &d), L"") << id;
            }
        };
        // Set from inside the handler, so it stays false both when the inner dialog never opens
        // and when it refuses the OK.
        bool innerClosed = false;
        driver.OnNextDialog(CConfigRealtimeConfigDlg::kTemplate, [&](CDialog& d) {
            if (c.inner) {
                driver.OnNextDialog(c.inner, [&](CDialog& inner) {
                    unchosen(inner);
                    driver.Click(IDOK, &inner);
                    innerClosed = inner.HasEnded() && inner.Result() == IDOK;
                });
                driver.Click(1098, &d);
            } else {
                unchosen(d);
                // With a type the list does not hold there is no settings dialog to open, so the
                // "Set" button is greyed.
                EXPECT_FALSE(driver.Enabled(1098, &d));
            }
            driver.Click(IDOK, &d);
        });
        ASSERT_TRUE(RunRealtimeSettings(&Frame()));
        EXPECT_TRUE(driver.UnexpectedDialogs().empty());
        // Covers both kinds of row: an inner dialog must have closed with OK where one is
        // expected, and none may have opened where inner is 0.
        EXPECT_EQ(innerClosed, c.inner != 0) << "the untouched OK was refused";
        // Five fields as a tuple make a failure print the numbers that changed; the comparison of
        // the whole record after it catches a change in any other compared field.
        const auto choices = [](const RealtimePar& p) {
            return std::make_tuple(p.nRealtimeType, p.nExtSourceType, p.nExtSourceConnectMode, p.SBASPar.nMode,
                                   p.nNetPort);
        };
        EXPECT_EQ(choices(Frame().m_params.m_RealtimePar), choices(stored));
        EXPECT_TRUE(Frame().m_params.m_RealtimePar == stored);
        ParameterSet saved;
        ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
        EXPECT_EQ(choices(saved.m_RealtimePar), choices(stored));
        EXPECT_TRUE(saved.m_RealtimePar == stored);
    }
}

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores but no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Languages, CorrectionScreensTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreensTest, RealTimePageListsTheStreamAsGpsdecodeReadsIt)
{
    // Started in English, because the texts compared below are the English ones.
    StartProgram();
    Str2StrCaster caster;
    ASSERT_TRUE(caster.Ready()) << "str2str did not start";
    UseCaster(Frame().m_params.m_RealtimePar, caster.casterPort, L"pwd");
    UiTestDriver driver;
    StatusCommand(driver, ID_STATUS_EXTERNAL);
    // Fetched after the menu command that brings the page up.
    CView* page = View(kViewRealtimeStatus);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(driver.Text(1036, page), FormatW(L"127.0.0.1:%d", caster.casterPort));
    // Caster mode: only "Test" of the module's sequences.
    EXPECT_FALSE(driver.Visible(1110, page));
    EXPECT_FALSE(driver.Visible(1111, page));
    EXPECT_TRUE(driver.Visible(1112, page));
    EXPECT_FALSE(driver.Enabled(1025, page));
    // The same button opens and closes the link, and its caption names what the next click will
    // do.
    driver.Click(kOpen, page);
    ASSERT_TRUE(Frame().Link().IsOpen());
    EXPECT_EQ(driver.Text(kOpen, page), L"Close");
    // The caster's login answer is awaited before any frame is fed, since bytes sent before the
    // client joined might never reach it.
    ASSERT_TRUE(PumpUntil([&] { return HasLine(driver.Find(kLines, page), L"ICY 200 OK"); }));

    // The decoders find the word and frame boundaries on the first messages.
    Rtcm2Writer frames;
    for (int i = 0; i < 3; ++i)
        frames.Message(9, 42, 1000 + i, {0x123456, 0x234567, 0x345678, 0x456789, 0x56789A});
    // The values are centimetres: -217687443 is -2176874.43 m, which the page must show as
    // X:-2176874.430.
    frames.Type3(-217687443, 485468839, 405874712);  // cm
    frames.Message(16, 42, 1200, {0x504C47, 0x20534E});
    frames.Message(9, 42, 1300, {0x123456, 0x234567, 0x345678, 0x456789, 0x56789A});
    const std::string path = root_ + "/frames.rtcm2";
    std::ofstream(path, std::ios::binary) << frames.bytes;
    int status = -1;
    // gpsdecode reads the same bytes independently, so the expected lines do not rest on the
    // program's own decoder.
    const std::string json = RunCommand("gpsdecode -j < " + path, &status);
    ASSERT_EQ(status, 0) << json;
    std::vector<std::wstring> expected;
    std::istringstream objects(json);
    std::string object;
    std::smatch m;
    // One JSON object per line; lines without a numeric type, which describe no message, are
    // passed over.
    while (std::getline(objects, object)) {
        if (!std::regex_search(object, m, std::regex("\"type\":(\\d+)")))
            continue;
        // Taken out before the next search, which overwrites m with the coordinates.
        const int type = std::stoi(m[1]);
        if (type == 3 && std::regex_search(object, m, std::regex("\"x\":(-?[0-9.]+),\"y\":(-?[0-9.]+),\"z\":(-?[0-9.]+)")))
            expected.push_back(
                FormatW(L"RTCM23-Type3,X:%.3f,Y:%.3f,Z:%.3f", std::stod(m[1]), std::stod(m[2]), std::stod(m[3])));
        else
            expected.push_back(FormatW(L"RTCM23-Type%d", type));
    }
    // Three messages of type 9, then one each of types 3, 16 and 9. Fewer would mean that
    // gpsdecode did not read the whole file, and the comparison below would have a gap.
    ASSERT_EQ(expected.size(), 6u) << json;

    caster.Feed(frames.bytes);
    std::vector<std::wstring> shown;
    // The list is read afresh on every poll, so shown is cleared first to keep earlier lines from
    // being counted twice.
    ASSERT_TRUE(PumpUntil([&] {
        shown.clear();
        for (const std::wstring& l : ListLines(driver.Find(kMessages, page)))
            if (l.rfind(L"RTCM23-", 0) == 0)
                shown.push_back(l);
        return shown.size() >= 3 && shown.back() == expected.back();
    })) << shown.size();
    // What the page shows is what gpsd reads, from the station's position on.
    ASSERT_LE(shown.size(), expected.size());
    // The page may miss the first messages while it finds the frame boundaries, so the ends are
    // compared: three shown lines must be Type3, Type16 and Type9. The size check before this
    // keeps the iterator from going in front of begin().
    EXPECT_EQ(shown, std::vector<std::wstring>(expected.end() - static_cast<long>(shown.size()), expected.end()));
    // "Save" writes the received lines through the program's file dialog.
    driver.OnNextDialog(CFileDlg::kTemplate, [&](CDialog& files) {
        driver.SetEditText(CFileDlg::kName, L"caster", &files);
        driver.Click(IDOK, &files);
    });
    // Saving opens the file dialog and then a message box, so the handler and the answer are both
    // in place before the click.
    driver.Boxes().Answer(IDOK);
    driver.Click(1096, page);
    ASSERT_FALSE(driver.Boxes().Boxes().empty());
    const std::wstring told = driver.Boxes().Boxes().back().text;
    // The box text ends with the path, so cutting off this prefix yields the file to read back.
    const std::wstring prefix = L"Saving Data Complete!\r\nThe File Path:";
    ASSERT_EQ(told.rfind(prefix, 0), 0u) << WideToMb(told);
    std::string expectedFile;
    // The file must hold exactly the lines on the page, each ended by CR LF, including the last.
    for (const std::wstring& l : ListLines(driver.Find(kLines, page)))
        expectedFile += WideToMb(l) + "\r\n";
    EXPECT_EQ(ReadDeviceFile(told.substr(prefix.size())), expectedFile);

    driver.Click(kOpen, page);
    EXPECT_FALSE(Frame().Link().IsOpen());
    EXPECT_EQ(driver.Text(kOpen, page), L"Open");
}

TEST_F(ScreensTest, ModuleQueuesReadSetAndConnectOnTheSimulatedModule)
{
    StartProgram();
    // The test never picks a connection: it relies on a fresh device starting in module mode, 2.
    ASSERT_EQ(Frame().m_params.m_RealtimePar.nExtSourceConnectMode, 2);
    UiTestDriver driver;
    auto runJob = [&](const wchar_t* finished) {
        // finished is captured by value because the handler runs after runJob has returned, when
        // its parameter no longer exists.
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&, finished](CDialog& status) {
            EXPECT_TRUE(PumpUntil([&] { return HasLine(driver.Find(1112, &status), finished); }));
            driver.Click(IDOK, &status);
        });
    };
    driver.OnNextDialog(CConfigRealtimeConfigDlg::kTemplate, [&](CDialog& d) {
        driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
            runJob(L"Finished Reading All Parameter!");
            driver.Click(kRead, &s);
            // The module's stored configuration fills the controls.
            EXPECT_EQ(driver.Text(kNetPort, &s), L"2101");
            EXPECT_EQ(driver.Text(kMountPoint, &s), L"RTCM23");
            EXPECT_EQ(driver.Text(kUser, &s), L"user");
            EXPECT_EQ(driver.Text(kPassword, &s), L"pass");
            // The password is left as it was read from the module, so "pass" must come back in the
            // USER command below.
            driver.SetEditText(kNetPort, L"2102", &s);
            TypeInCombo(driver, kMountPoint, L"LONGMOUNTPOINT_ABCDEFG", &s);
            driver.SetEditText(kUser, L"bo:b", &s);
            driver.Boxes().Answer(IDOK);
            driver.Click(IDOK, &s);  // refused: ':' splits user from password
            ASSERT_FALSE(s.HasEnded());
            driver.SetEditText(kUser, L"bob", &s);
            // In module mode an accepted OK first runs the job that writes to the module, so its
            // status window is expected before this dialog closes.
            runJob(L"Finished Setting All Parameter!");
            driver.Click(IDOK, &s);
        });
        driver.Click(1098, &d);
        driver.Click(IDOK, &d);
    });
    ASSERT_TRUE(RunRealtimeSettings(&Frame()));
    // The 22-character mount point is sent in two fields: the first 18 characters,
    // "LONGMOUNTPOINT_ABC", then the remaining "DEFG".
    EXPECT_TRUE(SimLogged("VARNO,IPSET,127.0.0.1,2102,LONGMOUNTPOINT_ABC,DEFG"));
    // User and password share one field joined by ':', which is why "bo:b" was refused above.
    EXPECT_TRUE(SimLogged("VARNO,USER,bob:pass"));
    EXPECT_TRUE(SimLogged("VARNO,SAVECONFIG"));
    EXPECT_EQ(Frame().m_params.m_RealtimePar.nNetPort, 2102);

    // The connect dialog's queue: configuration checked, signal shown, module restarted.
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceConnectDlg::kTemplate, [&](CDialog& d) {
        auto& connect = dynamic_cast<CConfigRealtimeConfigExtSourceConnectDlg&>(d);
        EXPECT_TRUE(PumpUntil([&] { return connect.StageShown(2) == connect.kInProgress; }));
        // The simulated module reports 23 of 31: five bars of seven.
        EXPECT_EQ(connect.SignalShown(), connect.kNoSignalImage + 5);
        EXPECT_EQ(connect.StageShown(1), connect.kDone);
        // The restart command is awaited in the simulator's log before Cancel, so that the queue
        // is not cut short ahead of it.
        EXPECT_TRUE(PumpUntil([&] { return SimLogged("VARNO,RESET,ON"); }));
        driver.Click(IDCANCEL, &d);
    });
    MenuCommand(driver, ID_MAIN_SETUP, IDC_SUB_SETUP, ID_CONNECT_EXTERNAL);
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
}

namespace {
// A module on port 3 that never answers: a pty whose far end the test reads.
struct SilentModule {
    // Holding the slave end open as well keeps the pair alive when the program closes port 3 and
    // opens it again.
    int master = -1, slave = -1;
    std::string heard;
    bool Open()
    {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        // Non-blocking, so that Listen returns when nothing is waiting; a blocking read would
        // stall the thread that also pumps the program.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // Takes the place of the simulator's path for port 3, so Open has to be called before the
        // program opens that port.
        SerialPortMap::Set(3, name);
        return true;
    }
    // Takes in what the program has written so far.
    void Listen()
    {
        char b[256];
        ssize_t n;
        // Appends to everything heard before, so a command that arrives in two pieces is still
        // found whole.
        while ((n = read(master, b, sizeof b)) > 0)
            heard.append(b, static_cast<size_t>(n));
    }
    ~SilentModule()
    {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
};
}  // namespace

TEST_F(ScreensTest, ModuleThatNeverAnswersIsAskedEveryThreeSecondsThenGivenUp)
{
    StartProgram();
    SilentModule module;
    ASSERT_TRUE(module.Open());
    std::string& heard = module.heard;
    auto listen = [&] { module.Listen(); };
    // Counts each place where the text starts, in all that was heard since the module was opened.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = heard.find(what); at != std::string::npos; at = heard.find(what, at + 1))
            ++n;
        return n;
    };
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
            // The first request goes out when the window opens, and each three seconds bring
            // another: two after the first tick, three after the second, four after the third.
            for (int tick = 1; tick <= 3; ++tick) {
                Seconds(3);
                // The comma operator drains the pty before each count, because the bytes may
                // arrive a little after the timer has fired.
                EXPECT_TRUE(PumpUntil([&] { return listen(), count("VARNO,READALL\r\n") == size_t(tick) + 1; }))
                    << tick;
                EXPECT_FALSE(HasLine(driver.Find(1112, &status), L"Timeout"));
            }
            // Twelve seconds after the start the job gives up instead of asking a fifth time. It
            // reports the timeout and then still finishes, so the window is not left waiting.
            Seconds(3);
            EXPECT_TRUE(HasLine(driver.Find(1112, &status), L"Read All Parameter Timeout!"));
            EXPECT_TRUE(HasLine(driver.Find(1112, &status), L"Finished Reading All Parameter!"));
            // A last read before the exact count, so that a fifth request already written would be
            // noticed.
            listen();
            EXPECT_EQ(count("VARNO,READALL\r\n"), 4u);
            driver.Click(IDOK, &status);
        });
        driver.Click(kRead, &s);
        EXPECT_EQ(driver.Text(kMountPoint, &s), L"[RTD]");  // nothing read, nothing changed
        driver.Click(IDCANCEL, &s);
    });
    CConfigRealtimeConfigExtSourceDlg dialog(Frame().m_params.m_RealtimePar, &Frame());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Closes the link while the pty is still open; module is destroyed at the end of this scope.
    Frame().Link().Close(false);
}

// "Set all parameters" against a module that never answers outlasts the link's
// silence watchdog: its restart (a close and an open of the module) waits, so
// the job's commands reach the module in their order with nothing between them.
TEST_F(ScreensTest, ASetJobOnASilentModuleIsNotInterleavedByTheLinkRestart)
{
    StartProgram();
    SilentModule module;
    ASSERT_TRUE(module.Open());
    std::string& heard = module.heard;
    auto listen = [&] { module.Listen(); };
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
            // Every step's allowance runs out, well past the watchdog's first restart.
            for (int second = 0; second < 150 && !HasLine(driver.Find(1112, &status), L"Finished Setting All Parameter!");
                 ++second) {
                // The pty is emptied after every second, so unread output does not pile up during
                // the long run. The loop allows 150 seconds at most and ends early when the job
                // reports its end.
                Seconds(1);
                listen();
            }
            EXPECT_TRUE(HasLine(driver.Find(1112, &status), L"Finished Setting All Parameter!"));
            // Without this the test could pass on a job so short that the restart was never due.
            EXPECT_GE(Frame().Live().Timer().LinkSilence(), 60) << "the watchdog's restart was due";
            // The last command may still be on its way when the window already reports the end.
            EXPECT_TRUE(PumpUntil([&] { return listen(), heard.find("VARNO,SAVECONFIG,\r\n") != std::string::npos; }));
            driver.Click(IDOK, &status);
        });
        driver.Click(IDOK, &s);
    });
    CConfigRealtimeConfigExtSourceDlg dialog(Frame().m_params.m_RealtimePar, &Frame());
    dialog.DoModal();
    listen();
    // The job's first command, then its second: from there to its last nothing else.
    const size_t first = heard.find("VARNO,CLOSE,\r\nVARNO,MODENTRIP\r\n");
    const size_t save = heard.find("VARNO,SAVECONFIG,\r\n");
    ASSERT_NE(first, std::string::npos) << heard;
    ASSERT_NE(save, std::string::npos) << heard;
    // Also protects the subtraction below, which would wrap around if the positions were the other
    // way round.
    ASSERT_LT(first, save) << heard;
    // From the job's own CLOSE up to, but not including, SAVECONFIG: the stretch a restart must
    // not break into.
    const std::string job = heard.substr(first, save - first);
    EXPECT_EQ(job.find("VARNO,OPEN"), std::string::npos) << job;
    // Starts at 1 to pass over the CLOSE that opens the job at position 0; another one would
    // belong to a restart.
    EXPECT_EQ(job.find("VARNO,CLOSE,\r\n", 1), std::string::npos) << job;
    Frame().Link().Close(false);
}

TEST_F(ScreensTest, GarbageAndHugeSourceTablesLeaveTheScreensBounded)
{
    StartProgram();
    // A caster answering with 10,000 records, text that never ends a line and binary noise.
    std::string table = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    for (int i = 0; i < 10000; ++i)
        table += "STR;MP" + std::to_string(i) + ";Site " + std::to_string(i) + ";RTCM 2.3;;;;;;0;0;;;N;N;0;\r\n";
    // Every seventh byte is replaced by the low eight bits of i * 31: 0 at the start, 217 at 7. As
    // 217 is odd, 256 such steps go through every byte value, NUL included.
    std::string noise(200000, 'x');
    for (size_t i = 0; i < noise.size(); i += 7)
        noise[i] = static_cast<char>(i * 31);
    table += noise + "\r\nENDSOURCETABLE\r\n";
    // The handler ignores the request and sends the same table to each client. It refers to table,
    // which is declared earlier and so outlives the caster.
    ScriptedCaster caster([&](int client, const std::string&) { Send(client, table); });

    UiTestDriver driver;
    size_t listLines = 0;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        FillCaster(driver, s, caster.port, L"pwd");
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
            auto& job = dynamic_cast<CConfigRealtimeConfigStateDlg&>(status);
            EXPECT_TRUE(PumpUntil([&] { return job.Runner().bSourceTableDone; }));
            listLines = ListLines(driver.Find(1112, &status)).size();
            driver.Click(IDOK, &status);
        });
        driver.Click(kGet, &s);
        const auto items = ComboItems(driver.Find(kMountPoint, &s));
        // Of the 10,000 records 201 are kept, starting with the first; the file check after the
        // dialog expects the same number.
        EXPECT_EQ(items.size(), 201u);
        EXPECT_EQ(items.front(), L"MP0/Site 0/RTCM 2.3");
        driver.Click(IDCANCEL, &s);
    });
    CConfigRealtimeConfigExtSourceDlg dialog(Frame().m_params.m_RealtimePar, &Frame());
    dialog.DoModal();
    EXPECT_GT(listLines, 0u);
    // An upper bound, not an exact count: the window's list must stay limited however much the
    // caster sends.
    EXPECT_LE(listLines, 4001u);
    EXPECT_EQ(ReadMountPointFile().size(), 201u);

    // The real-time page on a caster that streams noise without line ends.
    ScriptedCaster noisy([&](int client, const std::string&) {
        Send(client, "ICY 200 OK\r\n");
        // Fifty pieces of 10,000 bytes make the 500,000 that the page's counter is awaited to
        // reach below.
        for (int i = 0; i < 50; ++i)
            Send(client, noise.substr(0, 10000));
    });
    RealtimePar& r = Frame().m_params.m_RealtimePar;
    r.nExtSourceConnectMode = 0;
    r.strNetIP = L"127.0.0.1";
    r.nNetPort = noisy.port;
    r.bAutoConnect = 0;  // the main timer's third tick would connect again
    StatusCommand(driver, ID_STATUS_EXTERNAL);
    CView* page = View(kViewRealtimeStatus);
    ASSERT_NE(page, nullptr);
    driver.Click(kOpen, page);
    ASSERT_TRUE(PumpUntil([&] { return std::stol(driver.Text(1034, page)) >= 500000; }));
    const auto lines = ListLines(driver.Find(kLines, page));
    EXPECT_LE(lines.size(), 2001u);
    // Noise without line ends has to be cut into pieces, so a line may be no longer than one
    // receive chunk plus 200 characters.
    for (const std::wstring& l : lines)
        EXPECT_LE(l.size(), size_t(CClientSocket::kReceiveChunk + 200));
    // Still answering: the caster has gone, and sending says so.
    ASSERT_TRUE(PumpUntil([&] { return !Frame().Link().IsOpen(); }));
    Seconds(6);  // the page's tick notices the closed connection
    EXPECT_EQ(driver.Text(kOpen, page), L"Open");
    EXPECT_FALSE(driver.Enabled(1025, page));
}

// A caster whose table holds records that name no mount point: the list the
// surveyor is offered when the dialog opens again is the one Get offered, not
// the part before the first such record.
TEST_F(ScreensTest, AListFetchedWithEmptyRecordsIsOfferedWholeNextTime)
{
    StartProgram();
    ScriptedCaster caster([&](int client, const std::string&) {
        Send(client, "SOURCETABLE 200 OK\r\nSTR;NEW1;Site;RTCM 3.2;\r\nSTR;;;;;\r\nSTR;\r\nSTR;NEW2;;;\r\n"
                     "ENDSOURCETABLE\r\n");
    });
    // The fields are joined by '/', and empty ones leave no trailing slashes, so "NEW2;;;" becomes
    // just "NEW2". The two records without a name add nothing and do not end the list.
    const std::vector<std::wstring> fetched = {L"NEW1/Site/RTCM 3.2", L"NEW2"};
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        FillCaster(driver, s, caster.port, L"pwd");
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
            auto& job = dynamic_cast<CConfigRealtimeConfigStateDlg&>(status);
            EXPECT_TRUE(PumpUntil([&] { return job.Runner().bSourceTableDone; }));
            driver.Click(IDOK, &status);
        });
        driver.Click(kGet, &s);
        EXPECT_EQ(ComboItems(driver.Find(kMountPoint, &s)), fetched);
        // Cancel drops the dialog's values but not the fetched list, which the second dialog must
        // still offer.
        driver.Click(IDCANCEL, &s);
    });
    CConfigRealtimeConfigExtSourceDlg dialog(Frame().m_params.m_RealtimePar, &Frame());
    dialog.DoModal();
    // No Get is clicked this time: the items can come only from what the first dialog left behind.
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        EXPECT_EQ(ComboItems(driver.Find(kMountPoint, &s)), fetched);
        driver.Click(IDCANCEL, &s);
    });
    CConfigRealtimeConfigExtSourceDlg again(Frame().m_params.m_RealtimePar, &Frame());
    again.DoModal();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
}

// A fetched table that cannot replace the list (here a read-only list file):
// the job's window says so in its list, a Warning box names the file once the
// window is gone, the combo still offers what was fetched, and the file keeps
// the list it held.
TEST_F(ScreensTest, AFetchedListThatCannotBeSavedIsSaidAndTheOldListStays)
{
    StartProgram();
    const std::string old = "OLD1/Here/RTCM 3\r\nOLD2\r\n";
    // Written and made read-only before the dialog is built, because the combo's first items come
    // from this file.
    ASSERT_TRUE(SafeWriteFile(MountPointFilePath(), old));
    ASSERT_TRUE(SetFileAttributesW(MountPointFilePath(), FILE_ATTRIBUTE_READONLY));
    ScriptedCaster caster([&](int client, const std::string&) {
        Send(client, "SOURCETABLE 200 OK\r\nSTR;NEW1;Site;RTCM 3.2;\r\nSTR;NEW2;;;\r\nENDSOURCETABLE\r\n");
    });
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
        FillCaster(driver, s, caster.port, L"pwd");
        // Typing a mount point in FillCaster changes the field, not the items, so the old list is
        // still there to compare.
        EXPECT_EQ(ComboItems(driver.Find(kMountPoint, &s)), (std::vector<std::wstring>{L"OLD1/Here/RTCM 3", L"OLD2"}));
        driver.OnNextDialog(CConfigRealtimeConfigStateDlg::kTemplate, [&](CDialog& status) {
            auto& job = dynamic_cast<CConfigRealtimeConfigStateDlg&>(status);
            EXPECT_TRUE(PumpUntil([&] { return job.Runner().bSourceTableDone; }));
            PumpUntilIdle();
            EXPECT_TRUE(HasLine(driver.Find(1112, &status), L"The mount-point list could not be saved!"));
            EXPECT_TRUE(driver.Boxes().Boxes().empty()) << "no box while the job's window is open";
            // The warning appears after the status window closes but still within the click on
            // Get, so its answer is queued here, once the check for no box has passed.
            driver.Boxes().Answer(IDOK);
            driver.Click(IDOK, &status);
        });
        driver.Click(kGet, &s);
        ASSERT_EQ(driver.Boxes().Boxes().size(), 1u);
        const MessageBoxRecord box = driver.Boxes().Boxes().back();
        EXPECT_EQ(box.caption, L"Warning");
        // rfind with position 0 matches at the start only, so the fixed text is checked without
        // depending on the path that follows it.
        EXPECT_EQ(box.text.rfind(L"The mount-point list could not be saved; the list from before stays:\r\n", 0), 0u)
            << WideToUtf8(box.text);
        EXPECT_NE(box.text.find(L"MPConfig"), std::wstring::npos) << WideToUtf8(box.text);
        EXPECT_EQ(ComboItems(driver.Find(kMountPoint, &s)), (std::vector<std::wstring>{L"NEW1/Site/RTCM 3.2", L"NEW2"}));
        driver.Click(IDCANCEL, &s);
    });
    CConfigRealtimeConfigExtSourceDlg dialog(Frame().m_params.m_RealtimePar, &Frame());
    dialog.DoModal();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
    // Changes the attribute and not the contents, so the comparison after it still sees the bytes
    // the failed save left behind.
    SetFileAttributesW(MountPointFilePath(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadDeviceFile(MountPointFilePath()), old);
}

TEST_F(ScreensTest, JourneyFromAFreshDeviceToDifferentialFixes)
{
    StartProgram();
    Str2StrCaster caster;
    ASSERT_TRUE(caster.Ready()) << "str2str did not start";
    Seconds(1);  // the first tick brings the receiver up
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    UiTestDriver driver;
    driver.OnNextDialog(CConfigRealtimeConfigExtSourceConnectDlg::kTemplate, [&](CDialog& d) {
        auto& connect = dynamic_cast<CConfigRealtimeConfigExtSourceConnectDlg&>(d);
        // A fresh device talks to the module; the caster is set here instead.
        driver.OnNextDialog(CConfigRealtimeConfigExtSourceDlg::kTemplate, [&](CDialog& s) {
            FillCaster(driver, s, caster.casterPort, L"pwd");
            driver.Click(IDOK, &s);
        });
        driver.Click(kSet, &d);
        // The inner OK must already have changed the live record, because Connect on the next line
        // has to go to the caster and not to the module.
        EXPECT_EQ(Frame().m_params.m_RealtimePar.nExtSourceConnectMode, 0);
        driver.Click(kConnect, &d);
        EXPECT_TRUE(PumpUntil([&] { return connect.StageShown(4) == connect.kDone; }))
            << WideToMb(driver.Text(kStatusText, &d));
        // Closes the dialog only; the link must stay open, as is asserted once the menu command
        // returns.
        driver.Click(IDCANCEL, &d);
    });
    MenuCommand(driver, ID_MAIN_SETUP, IDC_SUB_SETUP, ID_CONNECT_EXTERNAL);
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
    ASSERT_TRUE(Frame().Link().IsOpen());

    // Corrections flow: the status line walks the link states and the fix turns differential.
    Rtcm2Writer frames;
    for (int i = 0; i < 4; ++i)
        frames.Type3(-217687443, 485468839, 405874712);
    auto link = [&] { return driver.Text(IDC_TOP_LINK, Frame().TopView()); };
    std::vector<std::wstring> states{link()};
    bool differential = false;
    // The limit is measured in real time, because Seconds moves the platform clock far faster than
    // the caster and the simulator work.
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    // Both conditions must hold in the same turn: a differential fix alone, or "Data Trans" alone,
    // keeps the corrections flowing.
    while (std::chrono::steady_clock::now() < end && !(differential && link() == L"Data Trans")) {
        caster.Feed(frames.bytes);
        // Real time for the bytes to pass through str2str, before a second on the platform clock
        // lets the program's timers act on them.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Seconds(1);
        // Records changes only: Logging, Logging, Connected is kept as two entries, which makes
        // the order easy to check.
        if (states.empty() || states.back() != link())
            states.push_back(link());
        // Judged afresh each turn, so a fix that drops back below type 3 counts as lost again.
        differential = Frame().m_solution.solutionType >= 3;
    }
    EXPECT_TRUE(differential) << Frame().m_solution.solutionType;
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), L"Data Trans");
    // The first state shown is the login under way, or the caster's answer when a
    // local caster answered before the first look.
    EXPECT_TRUE(states.front() == L"Logging" || states.front() == L"Connected") << WideToMb(states.front());
    // The states only go forward: never back to the login once it was answered.
    const auto at = [&](const std::wstring& s) { return std::find(states.begin(), states.end(), s); };
    // Either state may have passed between two looks, so the order is checked only when both were
    // seen. Positions in one vector compare directly through their iterators.
    if (at(L"Logging") != states.end() && at(L"Connected") != states.end()) {
        EXPECT_LT(at(L"Logging"), at(L"Connected"));
    }
    // The caster's settings stay for the next start.
    ParameterSet saved;
    // Read back from disk, since the next start takes its settings from there and not from this
    // run's memory.
    ASSERT_TRUE(LoadParameters(saved, Frame().m_project.strConfigFolder));
    EXPECT_EQ(saved.m_RealtimePar.nNetPort, caster.casterPort);
    EXPECT_EQ(saved.m_RealtimePar.strNetMountpoint, L"MNT");
}
