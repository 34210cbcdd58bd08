// Pictures of the options page and of every dialog it opens, in both
// languages, and what the coordinate-system editor and its dialogs do with
// the system they are given.
#include "SetupTestEnv.h"

#include "geodesy/CoordSysFile.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "geodesy/screens/CorSysParDlgs.h"
#include "platform/core/MessageQueue.h"
#include "shell/app/MainFrame.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/link/LinkTestSupport.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace {

// The name ends both the picture's file name and the test's name; lang is what UseLanguage gets
// before the page starts.
struct Language {
    const char* name;
    LANGID lang;
};
constexpr Language kLanguages[] = {{"zh", LANG_ID_CHINESE}, {"en", LANG_ID_ENGLISH}};

// A picture to take: the steps lead from the options page to the dialog, and an empty list means
// the options page itself. The name is the first half of the picture's file name, so "units" in
// English is compared with units_en.png.
struct Screen {
    const char* name;
    std::vector<OpenStep> steps;
};

const std::vector<Screen>& Screens()
{
    // Each step gives the control to work and then the template number of the dialog it must bring
    // up. A two-step entry goes through its parent first: "antenna" opens 165 from the options
    // page and then 170 from inside it.
    static const std::vector<Screen> screens = {
        {"options", {}},
        {"record", {{kRecordButton, 165}}},
        {"antenna", {{kRecordButton, 165}, {1098, 170}}},
        {"gps", {{kGpsButton, 151}}},
        {"units", {{kUnitsButton, 191}}},
        {"nmea", {{kUnitsButton, 191}, {1335, 363, 1}}},
        {"color", {{kColorButton, 298}}},
        {"monitor", {{kMonitorButton, 169}}},
        {"coordsys", {{kCoordSysButton, 167}}},
        {"ellipsoid", {{kCoordSysButton, 167}, {1115, 179}}},
        {"seven", {{kCoordSysButton, 167}, {1114, 180}}},
        {"plane", {{kCoordSysButton, 167}, {1116, 181}}},
        {"vertical", {{kCoordSysButton, 167}, {1117, 182}}},
        {"correction", {{kCoordSysButton, 167}, {1118, 185}}},
        {"fitting", {{kCoordSysButton, 167}, {1119, 183}}},
        {"projection", {{kCoordSysButton, 167}, {1120, 186}}},
    };
    return screens;
}

class ScreensTest : public SetupTest, public ::testing::WithParamInterface<Language> {};

TEST_P(ScreensTest, EveryScreenLooksAsItsPicture)
{
    UseLanguage(GetParam().lang);
    StartOnOptions();
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        const std::string picture = std::string(screen.name) + "_" + GetParam().name + ".png";
        // With no dialog to open there is no callback to run in, so the page is compared here,
        // once its pending messages are handled.
        if (screen.steps.empty()) {
            PumpUntilIdle();
            EXPECT_TRUE(MatchesSetupGolden(picture));
            continue;
        }
        // Set at the end of the callback, so the check after Open proves that the dialog was
        // reached and its picture compared.
        bool shot = false;
        EXPECT_TRUE(Open(screen.steps, [&](CDialog& dialog) {
            RECT r{};
            dialog.GetWindowRect(&r);
            // Every dialog must cover the same area whatever its template says: 477 wide and 444
            // high from row 143, so its bottom edge is at 587.
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.top, 143);
            EXPECT_EQ(r.right - r.left, 477);
            EXPECT_EQ(r.bottom - r.top, 444);
            // Paint messages still in the queue must be handled first, or the picture would show a
            // half-drawn dialog.
            PumpUntilIdle();
            EXPECT_TRUE(MatchesSetupGolden(picture));
            shot = true;
        }));
        EXPECT_TRUE(shot);
    }
    // Checked once after the loop, so a stray dialog from any of the screens fails the test for
    // this language.
    EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

class EditorTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        StartOnOptions();
    }
};

TEST_F(EditorTest, BlocksTypedInComeBackInTheirStoredUnits)
{
    // A copy, not a reference: OK in the editor changes the frame's system, and the untouched
    // fields are compared with their old values afterwards.
    const CoordSysParams before = Frame().m_coordSys;
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        // The handler has to be in place before the click that opens the dialog, because a modal
        // dialog is worked from inside its own message loop. The other tests here keep the same
        // order.
        driver_->OnNextDialog(180, [&](CDialog& d) {
            driver_->Click(1131, &d);  // Used
            driver_->SetEditText(1125, L"-12.5", &d);
            driver_->SetEditText(1127, L"1", &d);      // arc seconds
            driver_->SetEditText(1129, L"abc", &d);    // not a number: 0
            driver_->SetEditText(1128, L"2", &d);      // ppm
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1114, &editor);
        // Back in the editor, the text beside the button must already reflect the block just
        // confirmed, before the editor itself is confirmed.
        EXPECT_EQ(driver_->Text(1063, &editor), LoadStringW(118));
        driver_->OnNextDialog(186, [&](CDialog& d) {
            // Kind 1, UTM, brings its own scale of 0.9996 and closes the origin latitude; kind 2,
            // transverse Mercator, resets the scale to 1.0 and opens it. The latitude can
            // therefore be typed only after kind 2 is chosen.
            driver_->SelectCombo(1119, 1, &d);
            EXPECT_EQ(driver_->Text(1122, &d), L"0.9996");
            EXPECT_FALSE(driver_->Enabled(1124, &d));
            driver_->SelectCombo(1119, 2, &d);
            EXPECT_EQ(driver_->Text(1122, &d), L"1.0");
            EXPECT_TRUE(driver_->Enabled(1124, &d));
            // Packed as degrees, then two digits of minutes and two of seconds: 114.3000 is 114
            // degrees 30 minutes, stored as 114.5, and 30.1530 is 30 + 15/60 + 30/3600 =
            // 30.258333.
            driver_->SetEditText(1120, L"114.3000", &d);  // dd.mmss
            driver_->SetEditText(1124, L"30.1530", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1120, &editor);
        EXPECT_EQ(driver_->Text(1068, &editor), LoadStringW(115));
        driver_->Click(IDOK, &editor);
    }));
    const CoordSysParams& now = Frame().m_coordSys;
    EXPECT_EQ(now.nSevenPar, 1);
    EXPECT_DOUBLE_EQ(now.szddx, -12.5);
    // One arc second in radians with pi cut to 3.1415926535897, divided by 180 and by 3600. Full
    // pi would end in ...5360 instead of ...5216, too far off for EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(now.szdWx, 4.848136811095216e-6);
    EXPECT_EQ(now.szdWy, 0.0);
    EXPECT_DOUBLE_EQ(now.szddK, 2e-6);
    // Fields left as shown keep their exact values, however the edit rounded them.
    EXPECT_EQ(now.szddy, before.szddy);
    EXPECT_EQ(now.nTouYin, 2);
    EXPECT_NEAR(now.szdCenter, 114.5, 1e-9);
    EXPECT_NEAR(now.szdProjectLat, 30.258333333333333, 1e-9);
    EXPECT_DOUBLE_EQ(now.szdTk, 1.0);
}

// Each case makes two trips through the editor: the first types the text and confirms it, the
// second opens the dialogs again to read what they show and cancels.
TEST_F(EditorTest, AngleFieldsTakeAndShowPackedDegreesMinutesAndSeconds)
{
    // Typed dd.mmss text, the value stored, and the text shown when the dialog
    // opens again: central meridian and origin latitude in degrees, the plane
    // rotation in radians.
    constexpr double kRadPerDeg = 3.1415926535897 / 180.0;
    // The minus sign covers the whole angle, so -75.1530 is -(75 + 15/60 + 30/3600). Digits past
    // the fourth decimal are fractions of a second: 0.0000305 is 0.305 seconds. 29.5959999 is
    // 59.999 seconds and must not be rounded up to the next degree when shown.
    const struct {
        std::wstring typed;
        double degrees;
        std::wstring shown;
    } cases[] = {
        {L"84.3000", 84.5, L"84.3000000000"},  // within a latitude's range: both fields take it
        {L"-75.1530", -(75 + 15.0 / 60 + 30.0 / 3600), L"-75.1530000000"},
        {L"0.0000305", 0.305 / 3600, L"0.0000305000"},
        {L"29.5959999", 29 + 59.0 / 60 + 59.999 / 3600, L"29.5959999000"},
        {L"abc", 0.0, L"0.0000000000"},
    };
    for (const auto& c : cases) {
        // Copying wide characters one by one into a narrow string works because the typed texts
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
            driver_->OnNextDialog(186, [&](CDialog& d) {
                driver_->SelectCombo(1119, 2, &d);  // transverse Mercator: origin latitude open
                driver_->SetEditText(1120, c.typed, &d);
                driver_->SetEditText(1124, c.typed, &d);
                driver_->Click(IDOK, &d);
            });
            driver_->Click(1120, &editor);
            driver_->OnNextDialog(181, [&](CDialog& d) {
                // A click toggles the box, and the earlier cases left the plane block in use, so
                // clicking without looking would switch it off on the second case.
                if (!driver_->Check(1131, &d))
                    driver_->Click(1131, &d);
                driver_->SetEditText(1128, L"1", &d);
                driver_->SetEditText(1134, c.typed, &d);
                driver_->Click(IDOK, &d);
            });
            driver_->Click(1116, &editor);
            driver_->Click(IDOK, &editor);
        }));
        const CoordSysParams& now = Frame().m_coordSys;
        EXPECT_NEAR(now.szdCenter, c.degrees, 1e-9);
        EXPECT_NEAR(now.szdProjectLat, c.degrees, 1e-9);
        // The shortened pi is part of the expected value: for 84.5 degrees, full pi would give a
        // result about 4.4e-14 larger, outside the tolerance of 1e-14.
        EXPECT_NEAR(now.szdCa1, c.degrees * kRadPerDeg, 1e-14);
        ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
            driver_->OnNextDialog(186, [&](CDialog& d) {
                EXPECT_EQ(driver_->Text(1120, &d), c.shown);
                EXPECT_EQ(driver_->Text(1124, &d), c.shown);
                driver_->Click(IDCANCEL, &d);
            });
            driver_->Click(1120, &editor);
            driver_->OnNextDialog(181, [&](CDialog& d) {
                EXPECT_EQ(driver_->Text(1134, &d), c.shown);
                driver_->Click(IDCANCEL, &d);
            });
            driver_->Click(1116, &editor);
            driver_->Click(IDCANCEL, &editor);
        }));
    }
}

// Gauss-Kruger and UTM measure their northings from the equator: with one of
// them chosen the origin latitude is grey and shows 0, the value in use; the
// transverse Mercator and the stereographic kinds show and take their own.
// A system switched from the transverse Mercator keeps its origin latitude for
// that kind, and its Gauss-Kruger grid is the one GeographicLib gives.
TEST_F(EditorTest, GaussKrugerAndUtmShowTheEquatorAsTheirOriginLatitude)
{
    // Ten decimals is how a stored angle is shown when the dialog opens. Text typed in the same
    // session stays as typed, which is why 40.0000 is expected there and the longer form later.
    const std::wstring equator = L"0.0000000000", forty = L"40.0000000000";
    // The projection dialog from the editor, then the editor confirmed or not.
    auto projection = [&](const std::function<void(CDialog&)>& inner, int editorButton) {
        // The inner callback must close the projection dialog itself; the editor's button is
        // pressed only after that, so the caller decides whether the change is installed.
        return Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
            driver_->OnNextDialog(186, inner);
            driver_->Click(1120, &editor);
            driver_->Click(editorButton, &editor);
        });
    };
    ASSERT_TRUE(projection([&](CDialog& d) {
        driver_->SelectCombo(1119, 2, &d);  // transverse Mercator
        EXPECT_TRUE(driver_->Enabled(1124, &d));
        Enter(1120, L"117.0000", d);
        Enter(1124, L"40.0000", d);
        // Going through the two equator kinds first shows that the grey 0 does not overwrite the
        // typed latitude, which must return for kinds 2 to 4.
        for (int kind : {0, 1}) {
            driver_->SelectCombo(1119, kind, &d);
            EXPECT_FALSE(driver_->Enabled(1124, &d)) << kind;
            EXPECT_EQ(driver_->Text(1124, &d), equator) << kind;
        }
        for (int kind : {2, 3, 4}) {
            driver_->SelectCombo(1119, kind, &d);
            EXPECT_TRUE(driver_->Enabled(1124, &d)) << kind;
            EXPECT_EQ(driver_->Text(1124, &d), L"40.0000") << kind;  // as typed
        }
        // The loop ended on kind 4, so transverse Mercator is chosen again to be the kind that OK
        // stores.
        driver_->SelectCombo(1119, 2, &d);
        driver_->Click(IDOK, &d);
    }, IDOK));
    EXPECT_EQ(Frame().m_coordSys.nTouYin, 2);
    EXPECT_NEAR(Frame().m_coordSys.szdProjectLat, 40, 1e-12);

    // Switched to Gauss-Kruger: the 0 shown is what the grid uses.
    ASSERT_TRUE(projection([&](CDialog& d) {
        EXPECT_EQ(driver_->Text(1124, &d), forty);
        driver_->SelectCombo(1119, 0, &d);
        EXPECT_EQ(driver_->Text(1124, &d), equator);
        driver_->Click(IDOK, &d);
    }, IDOK));
    // Copied here because the reference command and the offsets below are built from these values.
    // The stored latitude is still 40 although the dialog showed 0.
    const CoordSysParams cs = Frame().m_coordSys;
    EXPECT_EQ(cs.nTouYin, 0);
    EXPECT_NEAR(cs.szdProjectLat, 40, 1e-12);
    ASSERT_TRUE(projection([&](CDialog& d) {
        EXPECT_FALSE(driver_->Enabled(1124, &d));
        EXPECT_EQ(driver_->Text(1124, &d), equator);
        driver_->SelectCombo(1119, 2, &d);
        EXPECT_EQ(driver_->Text(1124, &d), forty);
        driver_->Click(IDCANCEL, &d);
    }, IDCANCEL));

    char command[256];
    // The tool takes latitude before longitude and the flattening as a fraction, 1/f, and prints
    // easting before northing. It knows nothing of the system's false origin, so the offsets are
    // added in the comparison.
    std::snprintf(command, sizeof command,
                  "echo '40 117.2' | TransverseMercatorProj -l 117 -k %.12g -e %.12g 1/%.12g -p 6", cs.szdTk,
                  cs.szdDa, cs.szdDf);
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0;
    std::istringstream(out) >> east >> north;
    // Latitude 40 lies about 4.43 million metres from the equator. A smaller number means that the
    // output was not parsed, since a failed read leaves 0.
    ASSERT_GT(north, 4.4e6) << out;
    double n, e, up;
    Frame().WgsToLocal(40, 117.2, 0, n, e, up);
    // A northing counted from the stored latitude of 40 would be near zero and miss by over four
    // thousand kilometres. szlTx shifts the northing and szlTy the easting.
    EXPECT_NEAR(n, north + cs.szlTx, 1e-3);
    EXPECT_NEAR(e, east + cs.szlTy, 1e-3);
}

// The dialog is run directly, without the editor, so that its members can be set beforehand and
// read after it closes.
TEST_F(EditorTest, ReadOnlyParameterDialogShowsAndReturnsWhatItWasGiven)
{
    CConfigCorSysSevenParDlg dialog(&Frame());
    dialog.m_bEditable = 0;
    dialog.m_nUsed = 1;
    dialog.m_rx = 4.848136811095216e-6;
    dialog.m_scale = 1.23456789e-7;
    bool seen = false;
    driver_->OnNextDialog(180, [&](CDialog& d) {
        seen = true;
        EXPECT_EQ(driver_->Text(1127, &d), L"1.000000000000");
        // The Used box and the seven values must all be closed to input.
        for (int id : {1131, 1125, 1117, 1126, 1127, 1129, 1130, 1128})
            EXPECT_FALSE(driver_->Enabled(id, &d)) << id;
        driver_->Click(IDOK, &d);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(seen);
    // Compared exactly: the rotation is shown as 1 arc second, and a trip through that text and
    // back could change the last digits.
    EXPECT_EQ(dialog.m_rx, 4.848136811095216e-6);
    EXPECT_EQ(dialog.m_scale, 1.23456789e-7);
}

TEST_F(EditorTest, EllipsoidDialogPicksTheRowOfTheSystemOrTheUserDefinedOne)
{
    struct Case {
        std::wstring name;
        double a, f;
        int row;
        bool editsOn;
        std::wstring aText, fText;
    };
    // The user-defined row is the last of the table.
    const int last = static_cast<int>(EllipsoidTable().size()) - 1;
    // The second case keeps the name WGS-84 but has an axis half a metre longer. The name alone is
    // not enough to pick row 2, so the user-defined row opens with its number fields enabled.
    for (const Case& c : {Case{L"WGS-84", 6378137.0, 298.257223563, 2, false, L"6378137.0000", L"298.2572235630"},
                          Case{L"WGS-84", 6378137.5, 298.257223563, last, true, L"6378137.5000", L"298.2572235630"}}) {
        CConfigCorSysDatumDlg dialog(&Frame());
        dialog.m_current = {c.name, c.a, c.f};
        driver_->OnNextDialog(179, [&](CDialog& d) {
            EXPECT_EQ(driver_->Get<CComboBox>(1115, &d)->GetCurSel(), c.row);
            EXPECT_EQ(driver_->Enabled(1116, &d), c.editsOn);
            EXPECT_EQ(driver_->Text(1116, &d), c.aText);
            EXPECT_EQ(driver_->Text(1117, &d), c.fText);
            // Another row, then OK: exactly that row comes back.
            driver_->SelectCombo(1115, 12, &d);
            // Three decimals here against four on opening: a row picked from the list has its own
            // text for the axis.
            EXPECT_EQ(driver_->Text(1116, &d), L"6378137.000");
            driver_->Click(IDOK, &d);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_current.name, L"GRS80");
        EXPECT_EQ(dialog.m_current.inverseFlattening, 298.257222101);
    }
}

// An ellipsoid the list does not name (the simulator's first start writes
// "CGCS2000") shows as the user-defined row: left as it opened, OK keeps its
// name and numbers; a changed number makes it the user-defined one.
TEST_F(EditorTest, EllipsoidDialogKeepsAnUnnamedEllipsoidUntouched)
{
    struct Case {
        std::wstring typedA;  // empty: the axis left as shown
        std::wstring name;
        double a;
    };
    for (const Case& c : {Case{L"", L"CGCS2000", 6378137.0}, Case{L"6378140", LoadStringW(112), 6378140.0}}) {
        CConfigCorSysDatumDlg dialog(&Frame());
        dialog.m_current = {L"CGCS2000", 6378137.0, 298.257222101};
        driver_->OnNextDialog(179, [&](CDialog& d) {
            // These numbers are those of the GRS80 row, 6378137 and 298.257222101, yet that row
            // must not be picked, because the name differs.
            EXPECT_EQ(driver_->Get<CComboBox>(1115, &d)->GetCurSel(),
                      static_cast<int>(EllipsoidTable().size()) - 1);
            if (!c.typedA.empty())
                driver_->SetEditText(1116, c.typedA, &d);
            driver_->Click(IDOK, &d);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // In the second case only the axis was typed, so the name becomes string 112 while the
        // flattening stays as given.
        EXPECT_EQ(dialog.m_current.name, c.name);
        EXPECT_EQ(dialog.m_current.a, c.a);
        EXPECT_EQ(dialog.m_current.inverseFlattening, 298.257222101);
    }
}

TEST_F(EditorTest, OkInstallsTheSystemWithItsLogLineAndFiles)
{
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        driver_->OnNextDialog(186, [&](CDialog& d) {
            driver_->SetEditText(1120, L"117", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1120, &editor);
        driver_->SetEditText(1323, L"GK 117", &editor);
        driver_->Click(IDOK, &editor);
    }));
    CProject& project = Frame().m_project;
    const std::string log = ReadDeviceFile(project.strLogFile);
    const size_t line = log.find("]:Set Convert Coordinate System Parameter:\r\n");
    ASSERT_NE(line, std::string::npos) << log;
    // The search starts at the entry just found, so a central meridian logged earlier cannot
    // satisfy it.
    EXPECT_NE(log.find("[szdCenter]117.0000000000", line), std::string::npos) << log;
    // The system must be in the project's own .par file and in the current one; each is read into
    // a fresh object, so nothing comes from memory.
    for (const std::wstring& path : {project.strFolder + L"\\" + project.strName + L".par",
                                     CCoordSysFile().CurrentPath()}) {
        CCoordSysFile file;
        ASSERT_TRUE(file.Read(path));
        EXPECT_EQ(file.Params().CorSysName, L"GK 117");
        EXPECT_EQ(file.Params().szdCenter, 117.0);
    }
    // The engine converts in the new grid at once.
    double n = 0, e = 0, up = 0;
    Frame().WgsToLocal(30.0, 117.0, 0.0, n, e, up);
    // A point on the new central meridian has just the false easting, 500000. With another
    // meridian still in use the result would be far off.
    EXPECT_NEAR(e, 500000.0, 1e-6);
}

TEST_F(EditorTest, CancelKeepsTheSystemAndWritesNothing)
{
    const std::string log = ReadDeviceFile(Frame().m_project.strLogFile);
    const CoordSysParams before = Frame().m_coordSys;
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        // The correction dialog is confirmed, so its values do reach the editor; it is the
        // editor's own Cancel that must drop them.
        driver_->OnNextDialog(185, [&](CDialog& d) {
            driver_->Click(1131, &d);
            driver_->SetEditText(1146, L"0.25", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1118, &editor);
        driver_->Click(IDCANCEL, &editor);
    }));
    EXPECT_EQ(Frame().m_coordSys.UseNum, before.UseNum);
    EXPECT_EQ(Frame().m_coordSys.szdCorrectX, before.szdCorrectX);
    // The whole log is compared, so an added line of any kind fails the test.
    EXPECT_EQ(ReadDeviceFile(Frame().m_project.strLogFile), log);
}

}  // namespace

namespace {

TEST_F(EditorTest, SavedParFileOpensAgainThroughTheFileDialog)
{
    // Save a system with central meridian 111 as \site.par, then leave the editor.
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        driver_->OnNextDialog(186, [&](CDialog& d) {
            driver_->SetEditText(1120, L"111", &d);
            driver_->Click(IDOK, &d);
        });
        driver_->Click(1120, &editor);
        driver_->SetEditText(1323, L"Site 111", &editor);
        driver_->OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            // The folder is chosen in the tree and the name typed without an extension; the second
            // half finds the file as \site.par.
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(d).Tree().ExpandToPath(L"\\"));
            driver_->SetEditText(CFileDlg::kName, L"site", &d);
            driver_->Click(IDOK, &d);
        });
        // The answer to the message box is queued before the click, since the box appears while
        // that click is still being handled.
        driver_->Boxes().Answer(IDOK);
        driver_->Click(1121, &editor);
        driver_->Click(IDCANCEL, &editor);
    }));
    EXPECT_EQ(NewBoxes(), std::vector<std::wstring>{LoadStringW(524)});
    // Saving writes the file but does not install the system; with the editor cancelled, the frame
    // keeps its old meridian.
    EXPECT_NE(Frame().m_coordSys.szdCenter, 111.0);

    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        const std::wstring name = driver_->Text(1323, &editor);
        // "Open..." cancelled: the name stays.
        driver_->OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) { d.EndDialog(IDCANCEL); });
        // Row 1 of the name list is "Open...", so choosing it brings up the file dialog instead of
        // naming a system.
        driver_->SelectCombo(1323, 1, &editor);
        EXPECT_EQ(driver_->Text(1323, &editor), name);
        driver_->OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(d).Tree().ExpandToPath(L"\\site.par"));
            // Lets the dialog handle the tree's new selection before OK reads it.
            driver_->Pump();
            driver_->Click(IDOK, &d);
        });
        driver_->SelectCombo(1323, 1, &editor);
        EXPECT_EQ(driver_->Text(1323, &editor), L"Site 111");
        driver_->Click(IDOK, &editor);
    }));
    // Opening the file fills the editor; it is OK there that gives the system to the frame.
    EXPECT_EQ(Frame().m_coordSys.CorSysName, L"Site 111");
    EXPECT_EQ(Frame().m_coordSys.szdCenter, 111.0);
}

}  // namespace
