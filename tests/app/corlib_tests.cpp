// The coordinate library and the calculator pages on the program's real
// frame, driven as a surveyor does: the list with its kinds and sources, search
// and display filter, add, edit and delete with refusals of bad coordinates,
// imports in each accepted form, the point picker, the three calculators with
// results checked against plain arithmetic done here, and what reaches
// "CorLib.dat" and the chosen files.
#include "AppTestEnv.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/DmsText.h"
#include "shell/app/MasterFrame.h"
#include "tools/ToolCalcPages.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/calib/CoordConvert.h"
#include "tools/calib/ToolConvert.h"
#include <functional>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {
using Dlg = CToolCoordinateLibDlg;
using AddDlg = CToolCoordinateLibAddDlg;

// Four points: plane input, geodetic control, geocentric survey, plane control.
const std::string kLibrary =
    "A1,3380000.125,500000.5,12.3,fence,0,2,\r\n"
    "G1,30.3015,114.1530,25.5,cp,1,1,\r\n"
    "X1,-2267000.1,5009000.2,3221000.3,,2,0,\r\n"
    "B2,3380100,500100,13,tree,0,1,\r\n";

class CorLibTest : public DrivenAppTest {
protected:
    std::wstring LibPath() const { return Frame().m_project.strDataFolder + L"\\CorLib.dat"; }
    // Opens the library from the Tool menu; `script` runs on the open dialog.
    void OpenLibrary(std::function<void(Dlg&)> script)
    {
        D().OnNextDialog(Dlg::kTemplate, [script](CDialog& d) { script(static_cast<Dlg&>(d)); });
        ChooseSection(D(), Frame(), ID_MAIN_TOOL);
        D().ChooseNextMenu(ID_TOOL_CORLIB);
        D().Click(IDC_SUB_TOOL, Frame().SubMenuView());
        D().Pump();
    }
    CListCtrl& List(CWnd* d) { return *D().Get<CListCtrl>(Dlg::kList, d); }
    // Each row as "#|name|col2|col3|height|code|icon".
    std::vector<std::wstring> Rows(CWnd* d)
    {
        std::vector<std::wstring> rows;
        CListCtrl& l = List(d);
        for (int i = 0; i < l.GetItemCount(); ++i) {
            std::wstring r;
            for (int c = 0; c < 6; ++c)
                r += l.GetItemText(i, c) + L"|";
            rows.push_back(r + std::to_wstring(l.GetItemImage(i)));
        }
        return rows;
    }
    int RowOf(CWnd* d, const std::wstring& name)
    {
        for (int i = 0; i < List(d).GetItemCount(); ++i)
            if (List(d).GetItemText(i, 1) == name)
                return i;
        return -1;
    }
    // Fills the add/edit dialog; kind and source by combo index.
    void Fill(const std::vector<std::wstring>& texts, int source, int kind)
    {
        const int ids[] = {AddDlg::kName, AddDlg::kNorth, AddDlg::kEast, AddDlg::kHeight, AddDlg::kCode};
        for (size_t i = 0; i < texts.size(); ++i)
            D().SetEditText(ids[i], texts[i]);
        D().SelectCombo(AddDlg::kSource, source);
        D().SelectCombo(AddDlg::kKind, kind);
    }
};
}  // namespace

TEST_F(CorLibTest, ListsKindsAndSourcesSearchesAndFiltersBySource)
{
    WriteDeviceFile(LibPath(), kLibrary);
    OpenLibrary([&](Dlg& d) {
        EXPECT_EQ(Rows(&d), (std::vector<std::wstring>{
                                L"1|A1|3380000.125|500000.5|12.3|fence|2",
                                L"2|G1|30.3015|114.1530|25.5|cp|6",
                                L"3|X1|-2267000.1|5009000.2|3221000.3||10",
                                L"4|B2|3380100|500100|13|tree|1"}));
        EXPECT_EQ(List(&d).GetNextItem(-1, LVNI_SELECTED), 3);  // the last row
        // Search is a case-sensitive substring of the name.
        D().SetEditText(Dlg::kSearch, L"1");
        EXPECT_EQ(List(&d).GetItemCount(), 3);
        D().SetEditText(Dlg::kSearch, L"g");
        EXPECT_EQ(List(&d).GetItemCount(), 0);
        // A filter change shows every filtered point again, the search text still standing.
        D().OnNextDialog(CToolCoordinateLibFilterDlg::kTemplate, [&](CDialog&) {
            EXPECT_EQ(D().Check(CToolCoordinateLibFilterDlg::kControl), 1);
            D().Click(CToolCoordinateLibFilterDlg::kControl);
            D().Click(IDOK);
        });
        D().Click(Dlg::kFilter, &d);
        EXPECT_EQ(D().Text(Dlg::kSearch, &d), L"g");
        std::vector<std::wstring> names;
        for (int i = 0; i < List(&d).GetItemCount(); ++i)
            names.push_back(List(&d).GetItemText(i, 0) + List(&d).GetItemText(i, 1));
        EXPECT_EQ(names, (std::vector<std::wstring>{L"1A1", L"2X1"}));
        D().Click(IDCANCEL, &d);
    });
    // The filter is kept on its own file; the library is untouched by Cancel.
    EXPECT_NE(ReadDeviceFile(Frame().m_project.strConfigFolder + L"CorLibFilter").find("0"), std::string::npos);
    EXPECT_EQ(ReadDeviceFile(LibPath()), kLibrary);
    OpenLibrary([&](Dlg& d) {
        EXPECT_EQ(List(&d).GetItemCount(), 2);
        D().Click(IDCANCEL, &d);
    });
}

TEST_F(CorLibTest, EastBeforeNorthSwapsTheColumns)
{
    WriteDeviceFile(LibPath(), kLibrary);
    Frame().m_params.m_UnitPar.nNEDisplayType = 1;
    OpenLibrary([&](Dlg& d) {
        EXPECT_EQ(List(&d).GetColumnCount(), 6);
        EXPECT_EQ(Rows(&d)[0], L"1|A1|500000.5|3380000.125|12.3|fence|2");
        D().Click(IDCANCEL, &d);
    });
}

TEST_F(CorLibTest, AddKeepsTextsAsTypedRefusesSeparatorsAndWritesOnlyOnOk)
{
    WriteDeviceFile(LibPath(), kLibrary);
    // A comma would shift the fields of the library's line: refused with its
    // message and the focus left on the field.
    const struct {
        std::vector<std::wstring> texts;
        UINT message;
        int field;
    } refusals[] = {
        {{L"P,1", L"1", L"2", L"3", L""}, 7400, AddDlg::kName},
        {{L"P1", L"1", L"2", L"3", L"a,b"}, 7400, AddDlg::kCode},
        {{L"P1", L"1,5", L"2", L"3", L""}, 8300, AddDlg::kNorth},
        {{L"P1", L"1", L"2,5", L"3", L""}, 8300, AddDlg::kEast},
        {{L"P1", L"1", L"2", L"3,0", L""}, 8300, AddDlg::kHeight},
        // Numbers no value can be, which the library's reader would not take back.
        {{L"P1", L"nan", L"2", L"3", L""}, 8250, AddDlg::kNorth},
        {{L"P1", L"1", L"2", L"1e999", L""}, 8250, AddDlg::kHeight},
        // A point needs its place: an empty north or east would be read as 0.
        // No texts: the dialog OK'd as it opened.
        {{}, 7401, AddDlg::kNorth},
        {{L"P1", L"1", L" ", L"3", L""}, 7402, AddDlg::kEast},
    };
    OpenLibrary([&](Dlg& d) {
        for (const auto& r : refusals) {
            D().OnNextDialog(AddDlg::kTemplate, [&](CDialog& add) {
                if (!r.texts.empty())
                    Fill(r.texts, 2, 0);
                D().Boxes().Answer(IDOK);
                D().Click(IDOK, &add);
                EXPECT_FALSE(add.HasEnded()) << r.message;
                EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(r.message));
                EXPECT_TRUE(D().HasFocus(r.field, &add)) << r.message;
                D().Click(IDCANCEL, &add);
            });
            D().Click(Dlg::kAdd, &d);
        }
        EXPECT_EQ(List(&d).GetItemCount(), 4);
        // Points as typed: a southern, western geodetic calculated point; a plane
        // point without a height; texts that are no numbers, blanks and all.
        const size_t boxes = D().Boxes().Boxes().size();
        const struct {
            std::vector<std::wstring> texts;
            int source, kind;
            std::wstring row;
        } added[] = {
            {{L"N5", L"-33.5230", L"-70.4015", L"512.25", L"well"}, 3, 1, L"5|N5|-33.5230|-70.4015|512.25|well|8"},
            {{L"H0", L"3380200.5", L"500200", L"", L""}, 2, 0, L"6|H0|3380200.5|500200|||2"},
            {{L"T1", L"12a", L" 7", L"high", L"odd"}, 2, 0, L"7|T1|12a| 7|high|odd|2"},
        };
        for (const auto& a : added) {
            D().OnNextDialog(AddDlg::kTemplate, [&](CDialog& add) {
                Fill(a.texts, a.source, a.kind);
                D().Click(IDOK, &add);
                EXPECT_TRUE(add.HasEnded()) << a.row;
            });
            D().Click(Dlg::kAdd, &d);
            EXPECT_EQ(Rows(&d).back(), a.row);
        }
        EXPECT_EQ(D().Boxes().Boxes().size(), boxes);
        // Delete #2, then edit #3: the edit lands on the original #3.
        D().SelectListRow(Dlg::kList, RowOf(&d, L"G1"), &d);
        D().ChooseNextMenu(Dlg::kDeleteSingle);
        D().Click(Dlg::kDelete, &d);
        EXPECT_EQ(RowOf(&d, L"G1"), -1);
        D().SelectListRow(Dlg::kList, RowOf(&d, L"X1"), &d);
        D().OnNextDialog(AddDlg::kTemplate, [&](CDialog& e) {
            EXPECT_EQ(D().Text(AddDlg::kName, &e), L"X1");
            D().SetEditText(AddDlg::kCode, L"roof");
            D().Click(IDOK);
        });
        D().Click(Dlg::kEdit, &d);
        EXPECT_EQ(Rows(&d)[1], L"3|X1|-2267000.1|5009000.2|3221000.3|roof|10");
        D().Click(IDOK, &d);
    });
    EXPECT_EQ(ReadDeviceFile(LibPath()),
              "A1,3380000.125,500000.5,12.3,fence,0,2,\r\n"
              "X1,-2267000.1,5009000.2,3221000.3,roof,2,0,\r\n"
              "B2,3380100,500100,13,tree,0,1,\r\n"
              "N5,-33.5230,-70.4015,512.25,well,1,3,\r\n"
              "H0,3380200.5,500200,,,0,2,\r\n"
              "T1,12a, 7,high,odd,0,2,\r\n");

    // Delete all, then Cancel: the file stays; with OK it is emptied.
    const std::string before = ReadDeviceFile(LibPath());
    for (const int end : {IDCANCEL, IDOK}) {
        OpenLibrary([&](Dlg& d) {
            D().ChooseNextMenu(Dlg::kDeleteAll);
            D().Boxes().Answer(IDOK);
            D().Click(Dlg::kDelete, &d);
            EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(391));
            EXPECT_EQ(List(&d).GetItemCount(), 0);
            D().Click(end, &d);
        });
        EXPECT_EQ(ReadDeviceFile(LibPath()), end == IDCANCEL ? before : "");
    }
}

// A library another program wrote in UTF-8 without a byte-order mark reads in the
// device's code page, its names garbled. An edit of the height alone writes that
// field anew and keeps the bytes of the others: the name and the code are what
// they were, bytes the code page cannot give back (a stray one too) included.
TEST_F(CorLibTest, AnEditKeepsTheBytesOfFieldsLeftAsTheyWere)
{
    const std::string first = "A1,3380000.125,500000.5,12.3,fence,0,2,\r\n";
    const std::string name = WideToUtf8(L"路"), code = WideToUtf8(L"北") + "\xFF";
    WriteDeviceFile(LibPath(), first + name + ",3380100,500100,13," + code + ",0,1,\r\n");
    OpenLibrary([&](Dlg& d) {
        D().SelectListRow(Dlg::kList, 1, &d);
        D().OnNextDialog(AddDlg::kTemplate, [&](CDialog& e) {
            D().SetEditText(AddDlg::kHeight, L"14.5", &e);
            D().Click(IDOK, &e);
        });
        D().Click(Dlg::kEdit, &d);
        D().Click(IDOK, &d);
    });
    EXPECT_EQ(ReadDeviceFile(LibPath()), first + name + ",3380100,500100,14.5," + code + ",0,1,\r\n");
}

TEST_F(CorLibTest, ImportsEachAcceptedFormAndSaysHowManyLinesWereSkipped)
{
    // Latitude 30°30'15" north, longitude 114°15'30" east, in each angle notation.
    const struct {
        int format, separator, angle;
        std::string text;
        std::vector<std::wstring> rows;  // name|first|second|height|code, kind and source by icon
        int skipped;
    } cases[] = {
        {1, 0, 0, "Name,N,E,H,Code\r\nP1,100.5,200.25,3,c1\r\nP2,x,1,1,c\r\nP3,-7,8,9,c3",
         {L"P1|100.5|200.25|3|c1|1", L"P3|-7|8|9|c3|1"}, 2},
        {2, 1, 0, "Q1 200.25 100.5 3 k\n\nQ2 1 2\n", {L"Q1|100.5|200.25|3|k|1"}, 1},
        {3, 0, 0, "R1,code,10,20,30\r\n", {L"R1|10|20|30|code|1"}, 0},
        {5, 0, 0, "L1,30.3015,114.1530,25,cp\r\nL2,91.0000,1,1,\r\n", {L"L1|30.301500000000|114.153000000000|25|cp|6"}, 1},
        {5, 0, 1, "L1,30:30:15,114:15:30,25,cp\r\n", {L"L1|30.301500000000|114.153000000000|25|cp|6"}, 0},
        {5, 0, 2, "L1,30.504166666667,114.258333333333,25,cp\r\n", {L"L1|30.301500000000|114.153000000000|25|cp|6"}, 0},
        {6, 1, 0, "L1 114.1530 30.3015 25 cp\r\n", {L"L1|30.301500000000|114.153000000000|25|cp|6"}, 0},
        {9, 0, 0, "Z1,-2267000.1,5009000.2,3221000.3,\r\n", {L"Z1|-2267000.1|5009000.2|3221000.3||11"}, 0},
    };
    for (const auto& c : cases) {
        WriteDeviceFile(L"\\Application Data\\import.txt", c.text);
        WriteDeviceFile(LibPath(), "");
        OpenLibrary([&](Dlg& d) {
            D().OnNextDialog(CToolCoordinateLibImportDlg::kTemplate, [&](CDialog&) {
                D().SelectCombo(CToolCoordinateLibImportDlg::kFormat, c.format);
                D().SelectCombo(CToolCoordinateLibImportDlg::kSeparator, c.separator);
                D().SelectCombo(CToolCoordinateLibImportDlg::kAngleFormat, c.angle);
                D().SelectCombo(CToolCoordinateLibImportDlg::kPointType, 1);
                D().Click(IDOK);
            });
            D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\import.txt"));
                D().Click(IDOK);
            });
            if (c.skipped)
                D().Boxes().Answer(IDOK);
            const size_t boxes = D().Boxes().Boxes().size();
            D().Click(Dlg::kImport, &d);
            if (c.skipped) {
                ASSERT_EQ(D().Boxes().Boxes().size(), boxes + 1);
                EXPECT_EQ(D().Boxes().Boxes().back().text,
                          FormatW(LoadStringW(7406).c_str(), int(c.rows.size()), c.skipped));
            } else {
                EXPECT_EQ(D().Boxes().Boxes().size(), boxes);
            }
            std::vector<std::wstring> rows;
            for (const std::wstring& r : Rows(&d))
                rows.push_back(r.substr(r.find(L'|') + 1));
            EXPECT_EQ(rows, c.rows) << c.format << "/" << c.angle;
            D().Click(IDOK, &d);
        });
        const std::string written = ReadDeviceFile(LibPath());
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), static_cast<long>(c.rows.size()));
    }
}

TEST_F(CorLibTest, PickerOffersOnlyTheAskedKindsAndLeavesTheFileAsItWas)
{
    // A last line without its line end, kept as it stands.
    const std::string file = kLibrary + "torn,1,2";
    WriteDeviceFile(LibPath(), file);
    Dlg picker(&Frame());
    picker.SetSelectMode(0, 1, 0);
    D().OnNextDialog(Dlg::kTemplate, [&](CDialog& d) {
        // Only the geodetic point, numbered as in the filtered list.
        ASSERT_EQ(List(&d).GetItemCount(), 1);
        EXPECT_EQ(List(&d).GetItemText(0, 0), L"2");
        D().SelectListRow(Dlg::kList, 0, &d);
        D().Click(IDOK, &d);
    });
    ASSERT_EQ(picker.DoModal(), IDOK);
    StakeTarget t;
    ASSERT_EQ(picker.GetSelectedPoint(t), 1);
    EXPECT_EQ(t.name, L"G1");
    EXPECT_EQ(t.nCoordKind, kCorLibGeodetic);
    EXPECT_NEAR(t.latitude, 30 + 30 / 60.0 + 15 / 3600.0, 1e-9);
    EXPECT_NEAR(t.longitude, 114 + 15 / 60.0 + 30 / 3600.0, 1e-9);
    EXPECT_DOUBLE_EQ(t.ellHeight, 25.5);
    EXPECT_EQ(ReadDeviceFile(LibPath()), file);

    // OK without a row picks nothing; Cancel picks nothing either.
    for (const int end : {IDOK, IDCANCEL}) {
        Dlg again(&Frame());
        again.SetSelectMode(1, 1, 1);
        D().OnNextDialog(Dlg::kTemplate, [&](CDialog& d) {
            List(&d).SetItemState(3, 0, LVIS_SELECTED);
            D().Click(end, &d);
        });
        EXPECT_EQ(again.DoModal(), end);
        EXPECT_EQ(again.GetSelectedPoint(t), 0);
    }
}

TEST_F(CorLibTest, AnUnreadableLibraryIsNeverOverwritten)
{
    // A folder where the file should be: it exists but cannot be read.
    std::filesystem::create_directories(Host(LibPath()));
    OpenLibrary([&](Dlg& d) {
        EXPECT_EQ(List(&d).GetItemCount(), 0);
        D().OnNextDialog(AddDlg::kTemplate, [&](CDialog&) {
            Fill({L"P1", L"1", L"2", L"3", L""}, 2, 0);
            D().Click(IDOK);
        });
        D().Click(Dlg::kAdd, &d);
        D().Boxes().Answer(IDOK);
        D().Click(IDOK, &d);
        EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(7407));
    });
    EXPECT_TRUE(std::filesystem::is_directory(Host(LibPath())));
}

// A library another program changed while the dialog was open: points only added
// go to its end, beside what the other program wrote; a change of a point it
// holds is never written over it, and the box names the file, says why and where
// the change is kept.
TEST_F(CorLibTest, ALibraryChangedOnDiskLosesNothingTypedWithoutSayingSo)
{
    const std::string theirs = "Z9,3390000,510000,20,theirs,0,2,\r\n";
    for (const bool onlyAdded : {true, false}) {
        SCOPED_TRACE(onlyAdded ? "a point added" : "a point deleted and one added");
        WriteDeviceFile(LibPath(), kLibrary);
        const size_t boxes = D().Boxes().Boxes().size();
        OpenLibrary([&](Dlg& d) {
            if (!onlyAdded) {
                D().SelectListRow(Dlg::kList, RowOf(&d, L"A1"), &d);
                D().ChooseNextMenu(Dlg::kDeleteSingle);
                D().Click(Dlg::kDelete, &d);
            }
            D().OnNextDialog(AddDlg::kTemplate, [&](CDialog&) {
                Fill({L"P7", L"3381000.5", L"501000.25", L"14", L"typed"}, 2, 0);
                D().Click(IDOK);
            });
            D().Click(Dlg::kAdd, &d);
            // Meanwhile another program appends a point.
            WriteDeviceFile(LibPath(), kLibrary + theirs);
            if (!onlyAdded)
                D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
        });
        const std::string now = ReadDeviceFile(LibPath());
        if (onlyAdded) {
            EXPECT_EQ(now, kLibrary + theirs + "P7,3381000.5,501000.25,14,typed,0,2,\r\n");
            EXPECT_EQ(D().Boxes().Boxes().size(), boxes) << "nothing lost, nothing to say";
            continue;
        }
        EXPECT_EQ(now, kLibrary + theirs) << "what the other program wrote stays";
        ASSERT_EQ(D().Boxes().Boxes().size(), boxes + 1);
        const std::wstring said = D().Boxes().Boxes().back().text;
        EXPECT_NE(said.find(L"CorLib.dat"), std::wstring::npos) << WideToUtf8(said);
        EXPECT_NE(said.find(L"another program changed it"), std::wstring::npos) << WideToUtf8(said);
        EXPECT_NE(said.find(L"CorLib-edited.dat"), std::wstring::npos) << WideToUtf8(said);
        const std::string kept = ReadDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib-edited.dat");
        EXPECT_EQ(kept.find("A1,"), std::string::npos);
        EXPECT_NE(kept.find("P7,3381000.5,501000.25,14,typed,0,2,"), std::string::npos);
    }
}

TEST_F(CorLibTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = RestartIn(lang);
        WriteDeviceFile(LibPath(), kLibrary);
        const RECT content{0, 143, 477, 587};
        const auto shot = [&](UINT templateId, const std::string& name, int button) {
            D().OnNextDialog(templateId, [&, name](CDialog& d) {
                D().Pump();
                EXPECT_TRUE(MatchesGolden(name + suffix, content));
                D().Click(IDCANCEL, &d);
            });
            D().Click(button);
        };
        OpenLibrary([&](Dlg& d) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("corlib" + suffix, content));
            D().SelectListRow(Dlg::kList, 1, &d);
            shot(AddDlg::kTemplate, "corlib_edit", Dlg::kEdit);
            shot(CToolCoordinateLibImportDlg::kTemplate, "corlib_import", Dlg::kImport);
            shot(CToolCoordinateLibFilterDlg::kTemplate, "corlib_filter", Dlg::kFilter);
            D().Click(IDCANCEL, &d);
        });
    }
}

namespace {
// The calculator pages on the same frame, reached from the Tool menu.
class CalcPageTest : public CorLibTest {
protected:
    CView* ShowPage(UINT command, int view)
    {
        ChooseCommand(D(), Frame(), ID_MAIN_TOOL, command);
        EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), view);
        return Frame().MasterFrame()->FindView(view);
    }
    // Picks the library point `name` with the page's Find button `find`.
    void Pick(CWnd* page, int find, const std::wstring& name)
    {
        D().OnNextDialog(Dlg::kTemplate, [&, name](CDialog& d) {
            const int row = RowOf(&d, name);
            ASSERT_GE(row, 0) << name;
            D().SelectListRow(Dlg::kList, row, &d);
            D().Click(IDOK, &d);
        });
        D().Click(find, page);
    }
    // Answers the save-mode file dialog with `name` in the "Application Data" folder.
    void SaveAs(const std::wstring& name)
    {
        D().OnNextDialog(CFileDlg::kTemplate, [&, name](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data"));
            D().SetEditText(CFileDlg::kName, name);
            D().Click(IDOK);
        });
    }
    void Type(CWnd* page, const std::vector<std::pair<int, std::wstring>>& fields)
    {
        for (const auto& [id, text] : fields)
            D().SetEditText(id, text, page);
    }
};
using Meet = CToolCalMeet;
using Offset = CToolCalOffsetAngle;
using Polar = CToolCalOffsetPoint;
}  // namespace

TEST_F(CalcPageTest, JourneyImportPickIntersectStoreAndFindIt)
{
    // Fifty control points; four of them carry two lines crossing at (1050, 2050).
    std::string text;
    for (int i = 1; i <= 46; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "C%02d,%d.5,%d.25,%d,ctl\r\n", i, 3000 + 13 * i, 4000 + 7 * i, 10 + i);
        text += line;
    }
    text += "C47,1000,2000,1,ctl\r\nC48,1100,2100,2,ctl\r\nC49,1000,2100,3,ctl\r\nC50,1100,2000,4,ctl\r\n";
    WriteDeviceFile(L"\\Application Data\\control.txt", text);
    OpenLibrary([&](Dlg& d) {
        D().OnNextDialog(CToolCoordinateLibImportDlg::kTemplate, [&](CDialog&) {
            D().SelectCombo(CToolCoordinateLibImportDlg::kFormat, 1);
            D().SelectCombo(CToolCoordinateLibImportDlg::kPointType, kSourceControl);
            D().Click(IDOK);
        });
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\control.txt"));
            D().Click(IDOK);
        });
        D().Click(Dlg::kImport, &d);
        EXPECT_EQ(List(&d).GetItemCount(), 50);
        D().Click(IDOK, &d);
    });
    const std::string imported = ReadDeviceFile(LibPath());
    EXPECT_EQ(std::count(imported.begin(), imported.end(), '\n'), 50);

    CView* page = ShowPage(ID_TOOL_INTERSECTION, 64);
    ASSERT_NE(page, nullptr);
    const wchar_t* names[] = {L"C47", L"C48", L"C49", L"C50"};
    for (int i = 0; i < 4; ++i)
        Pick(page, Meet::kPoints[i][3], names[i]);
    EXPECT_EQ(D().Text(Meet::kPoints[3][0], page), L"C50");
    EXPECT_EQ(D().Text(Meet::kPoints[3][1], page), L"1100");
    EXPECT_EQ(D().Text(Meet::kPoints[3][2], page), L"2000");
    // Picking leaves the library file as it was.
    EXPECT_EQ(ReadDeviceFile(LibPath()), imported);
    D().Click(Meet::kCal, page);
    EXPECT_EQ(D().Text(Meet::kResultNorth, page), L"1050.000");
    EXPECT_EQ(D().Text(Meet::kResultEast, page), L"2050.000");
    D().SetEditText(Meet::kResultName, L"X1", page);
    D().ChooseNextMenu(Meet::kSaveToLibrary);
    D().Boxes().Answer(IDOK);
    D().Click(Meet::kSave, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(396));
    EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Tip");
    const std::string line = "X1,1050.000,2050.000,,Cal Meet 2025-12-12 08:40:00,0,3,\r\n";
    EXPECT_EQ(ReadDeviceFile(LibPath()), imported + line);
    OpenLibrary([&](Dlg& d) {
        ASSERT_EQ(Rows(&d).back(), L"51|X1|1050.000|2050.000||Cal Meet 2025-12-12 08:40:00|3");
        D().Click(IDCANCEL, &d);
    });
    // Twice to a coordinate file of the user's choice: two lines.
    for (int i = 0; i < 2; ++i) {
        D().ChooseNextMenu(Meet::kSaveToFile);
        SaveAs(L"result");
        D().Click(Meet::kSave, page);
    }
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\result.dat"), line + line);
}

TEST_F(CalcPageTest, IntersectionSaysWhyItGivesNoResult)
{
    CView* page = ShowPage(ID_TOOL_INTERSECTION, 64);
    ASSERT_NE(page, nullptr);
    const auto lines = [&](const std::vector<std::wstring>& v) {
        for (int i = 0; i < 8; ++i)
            D().SetEditText(Meet::kPoints[i / 2][1 + i % 2], v[i], page);
    };
    // Save without a result does nothing.
    const size_t menus = D().Menus().size();
    D().Click(Meet::kSave, page);
    EXPECT_EQ(D().Menus().size(), menus);
    // An empty field is 0: the lines (0, 0)-(2, 2) and (0, 4)-(4, 0) cross at (2, 2).
    lines({L"", L" ", L"2", L"2.0e0", L"0", L" 4 ", L"4", L""});
    D().Click(Meet::kCal, page);
    EXPECT_EQ(D().Text(Meet::kResultNorth, page), L"2.000");
    EXPECT_EQ(D().Text(Meet::kResultEast, page), L"2.000");
    // Lines that do not cross once give no result, and the page says why.
    const std::wstring parallel = LoadStringW(7414);
    const auto samePoint = [](UINT a, UINT b) {
        return FormatW(LoadStringW(7415).c_str(), LoadStringW(a).c_str(), LoadStringW(b).c_str());
    };
    const struct {
        std::vector<std::wstring> values;
        std::wstring said;
    } refused[] = {
        {{L"0", L"5", L"10", L"5", L"0", L"8", L"3", L"8"}, parallel},               // two lines of constant east
        {{L"0", L"0", L"2", L"2", L"0", L"1", L"5", L"6"}, parallel},                // parallel diagonals
        {{L"0", L"0", L"2", L"2", L"4", L"4", L"7", L"7"}, parallel},                // one line twice
        {{L"5", L"0", L"5", L"10", L"8", L"0", L"8", L"3"}, parallel},               // two lines of constant north
        {{L"1", L"1", L"1", L"1", L"0", L"0", L"5", L"6"}, samePoint(7420, 7421)},  // line 1 is a point
        {{L"", L"", L"", L"", L"0", L"0", L"5", L"6"}, samePoint(7420, 7421)},      // line 1 left empty: a point too
        {{L"0", L"0", L"5", L"6", L"2", L"3", L"2", L"3"}, samePoint(7422, 7423)},  // line 2 is a point
    };
    for (const auto& r : refused) {
        lines({L"0", L"0", L"2", L"2", L"0", L"2", L"2", L"0"});
        D().Click(Meet::kCal, page);
        ASSERT_EQ(D().Text(Meet::kResultNorth, page), L"1.000");
        lines(r.values);
        D().Boxes().Answer(IDOK);
        D().Click(Meet::kCal, page);
        EXPECT_EQ(D().Boxes().Boxes().back().text, r.said) << WideToMb(r.values[0] + L"," + r.values[4]);
        EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
        EXPECT_EQ(D().Text(Meet::kResultNorth, page), L"");
        EXPECT_EQ(D().Text(Meet::kResultEast, page), L"");
    }
}

TEST_F(CalcPageTest, OffsetFromALineAndItsReport)
{
    CView* page = ShowPage(ID_TOOL_OFFSET_ANGLE, 63);
    ASSERT_NE(page, nullptr);
    const auto fill = [&](const std::vector<std::wstring>& v) {
        for (int i = 0; i < 9; ++i)
            D().SetEditText(Offset::kPoints[i / 3][i % 3], v[i], page);
    };
    // Saving before any calculation writes the report with empty results.
    fill({L"A", L"0", L"0", L"B", L"10", L"0", L"P", L"10", L"-5"});
    SaveAs(L"offsets.txt");
    D().Click(Offset::kSave, page);
    const struct {
        std::wstring n, e, angle, distance;
    } cases[] = {
        {L"10", L"-5", FormatDms(-90, 1, 8), L"5.000m"},
        {L"15", L"5", FormatDms(45, 1, 8), L"5.000m"},
        {L"20", L"0", FormatDms(0, 1, 8), L"0.000m"},
        {L"5", L"-5", FormatDms(-135, 1, 8), L"5.000m"},
    };
    for (const auto& c : cases) {
        D().SetEditText(Offset::kPoints[2][1], c.n, page);
        D().SetEditText(Offset::kPoints[2][2], c.e, page);
        D().Click(Offset::kCal, page);
        // Seconds to six decimals: the last two of the eight shown carry the rounding of the arithmetic.
        const std::wstring shown = D().Text(Offset::kAngle, page);
        EXPECT_EQ(shown.substr(0, shown.size() - 3), c.angle.substr(0, c.angle.size() - 3)) << c.n << "," << c.e;
        EXPECT_EQ(D().Text(Offset::kDistance, page), c.distance) << c.n << "," << c.e;
    }
    SaveAs(L"offsets.txt");
    D().Click(Offset::kSave, page);
    const std::wstring stamp = L"Cal OffsetAngle 2025-12-12 08:40:00";
    const std::wstring expected = L"Cal OffsetAngle-" + stamp + L"\r\nStart:A,0,0,\r\nEnd:B,10,0,\r\nOffset:P,10,-5,\r\nAngle:\r\nDistance:\r\n" +
                                  L"Cal OffsetAngle-" + stamp + L"\r\nStart:A,0,0,\r\nEnd:B,10,0,\r\nOffset:P,5,-5,\r\nAngle:" +
                                  D().Text(Offset::kAngle, page) + L"\r\nDistance:5.000m\r\n";
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\offsets.txt"), WideToMb(expected));
    // A zero-length line (also one left empty) gives no result, and the page says why.
    const std::wstring samePoint = FormatW(LoadStringW(7415).c_str(), LoadStringW(7424).c_str(), LoadStringW(7425).c_str());
    for (const auto& values : {std::vector<std::wstring>{L"A", L"3", L"4", L"B", L"3", L"4.0", L"P", L"1", L"1"},
                               std::vector<std::wstring>{L"A", L"", L"", L"B", L"", L"", L"P", L"1", L"1"}}) {
        fill(values);
        D().Boxes().Answer(IDOK);
        D().Click(Offset::kCal, page);
        EXPECT_EQ(D().Boxes().Boxes().back().text, samePoint);
        EXPECT_EQ(D().Text(Offset::kAngle, page), L"");
        EXPECT_EQ(D().Text(Offset::kDistance, page), L"");
    }
    const size_t boxes = D().Boxes().Boxes().size();
    // The line's end itself is computed: no offset, no turn on a line heading north.
    fill({L"A", L"0", L"0", L"B", L"10", L"0", L"P", L"10", L"0"});
    D().Click(Offset::kCal, page);
    EXPECT_EQ(D().Text(Offset::kAngle, page), FormatDms(0, 1, 8));
    EXPECT_EQ(D().Text(Offset::kDistance, page), L"0.000m");
    // An empty offset point is the origin: 3 m off a line heading east along
    // north 3, a 3-4-5 turn back from its end (3, 4).
    fill({L"A", L"3", L"", L"B", L"3", L"4", L"P", L"", L""});
    D().Click(Offset::kCal, page);
    const std::wstring turn = FormatDms(90 + std::atan2(4.0, 3.0) * 180 / std::acos(-1.0), 1, 8);
    const std::wstring shown = D().Text(Offset::kAngle, page);
    EXPECT_EQ(shown.substr(0, shown.size() - 3), turn.substr(0, turn.size() - 3));
    EXPECT_EQ(D().Text(Offset::kDistance, page), L"3.000m");
    EXPECT_EQ(D().Boxes().Boxes().size(), boxes);
}

TEST_F(CalcPageTest, PolarPointFromAPickedPoint)
{
    WriteDeviceFile(LibPath(), kLibrary);
    CView* page = ShowPage(ID_TOOL_OFFSET_POINT, 62);
    ASSERT_NE(page, nullptr);
    // The picker offers plane points only.
    D().OnNextDialog(Dlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(RowOf(&d, L"G1"), -1);
        EXPECT_EQ(RowOf(&d, L"X1"), -1);
        D().SelectListRow(Dlg::kList, RowOf(&d, L"B2"), &d);
        D().Click(IDOK, &d);
    });
    D().Click(Polar::kFind, page);
    EXPECT_EQ(D().Text(Polar::kHeight, page), L"13");
    const double pi = std::acos(-1.0);
    const struct {
        std::wstring angle, distance;
        double degrees, d;
    } cases[] = {
        {L"90.0000", L"10", 90, 10}, {L"45.3000", L"100", 45.5, 100}, {L"200.1530", L"25.5", 200.258333333333333, 25.5},
        {L"315", L"3", 315, 3},
    };
    for (const auto& c : cases) {
        Type(page, {{Polar::kAngle, c.angle}, {Polar::kDistance, c.distance}});
        D().Click(Polar::kCal, page);
        const double r = c.degrees * pi / 180;
        EXPECT_EQ(D().Text(Polar::kResultNorth, page), FormatW(L"%.3f", 3380100 + c.d * std::cos(r))) << c.angle;
        EXPECT_EQ(D().Text(Polar::kResultEast, page), FormatW(L"%.3f", 500100 + c.d * std::sin(r))) << c.angle;
        EXPECT_EQ(D().Text(Polar::kResultHeight, page), L"13");
    }
    // A field is one number (blanks around it aside), an empty one 0, and the angle is
    // packed degrees-minutes-seconds as typed.
    const struct {
        std::wstring north, east, height, angle, distance;
        double n0, e0, degrees, d;
    } read[] = {
        {L"", L"", L"", L"", L"", 0, 0, 0, 0},
        {L" 100 ", L"200", L"", L"90", L"1e1", 100, 200, 90, 10},
        {L"1.5", L"2", L"13", L"45.3000", L"3", 1.5, 2, 45.5, 3},
        {L"3380100", L"500100", L"", L"315", L"0.5", 3380100, 500100, 315, 0.5},
    };
    const size_t boxes = D().Boxes().Boxes().size();
    for (const auto& r : read) {
        Type(page, {{Polar::kNorth, r.north}, {Polar::kEast, r.east}, {Polar::kHeight, r.height},
                    {Polar::kAngle, r.angle}, {Polar::kDistance, r.distance}});
        D().Click(Polar::kCal, page);
        const double a = r.degrees * pi / 180;
        EXPECT_EQ(D().Text(Polar::kResultNorth, page), FormatW(L"%.3f", r.n0 + r.d * std::cos(a))) << r.angle;
        EXPECT_EQ(D().Text(Polar::kResultEast, page), FormatW(L"%.3f", r.e0 + r.d * std::sin(a))) << r.angle;
        EXPECT_EQ(D().Text(Polar::kResultHeight, page), r.height);
    }
    EXPECT_EQ(D().Boxes().Boxes().size(), boxes);
    Type(page, {{Polar::kHeight, L"13"}, {Polar::kAngle, L"315"}, {Polar::kDistance, L"3"}});
    D().Click(Polar::kCal, page);
    // The result goes to the library as a calculated plane point with its height.
    D().SetEditText(Polar::kResultName, L"Q,1", page);
    D().Boxes().Answer(IDOK);
    D().Click(Polar::kSave, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(7400));
    D().SetEditText(Polar::kResultName, L"Q1", page);
    D().ChooseNextMenu(Polar::kSaveToLibrary);
    D().Boxes().Answer(IDOK);
    D().Click(Polar::kSave, page);
    const std::string saved = ReadDeviceFile(LibPath());
    EXPECT_EQ(saved.substr(kLibrary.size()),
              WideToMb(L"Q1," + D().Text(Polar::kResultNorth, page) + L"," + D().Text(Polar::kResultEast, page) +
                       L",13,Cal OffsetPoint 2025-12-12 08:40:00,0,3,\r\n"));
}

// Every field of every calculator page, in both languages: a text that is no number, a number
// past what a double holds and one outside its kind's range are each refused at Cal. with a warning
// that names the field as the page labels it, with the focus left on it. The result a calculation
// showed goes as soon as any field it came from changes, and a refused calculation shows none.
TEST_F(CalcPageTest, EveryFieldOfEveryCalculatorIsRefusedByName)
{
    struct Field {
        int id;
        const wchar_t* en;
        const wchar_t* zh;
        std::wstring good, outside, range;  // a value out of the field's range, and the range said
    };
    struct Page {
        UINT command;
        int view;
        int cal;
        std::vector<Field> fields;
        std::vector<int> results;
        std::function<void(CWnd*)> prepare;
    };
    const std::wstring grid = L"from -100000000 to 100000000";
    const std::wstring height = L"from -100000 to 100000";
    std::vector<Field> meet;
    const wchar_t* meetGroups[4][2] = {{L"Start 1", L"起点1"}, {L"End 1", L"终点1"}, {L"Start 2", L"起点2"}, {L"End 2", L"终点2"}};
    const wchar_t* meetValues[4][2] = {{L"0", L"0"}, {L"2", L"2"}, {L"0", L"2"}, {L"2", L"0"}};
    std::vector<std::wstring> names;  // kept alive for the fields' pointers
    names.reserve(64);
    const auto named = [&](const wchar_t* group, const wchar_t* axis) {
        names.push_back(std::wstring(group) + L" " + axis);
        return names.back().c_str();
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            meet.push_back({Meet::kPoints[i][1 + j], named(meetGroups[i][0], j ? L"E" : L"N"),
                            named(meetGroups[i][1], j ? L"E" : L"N"), meetValues[i][j], L"2e8", grid});
    std::vector<Field> offset;
    const wchar_t* offsetGroups[3][2] = {{L"Start Point", L"起点"}, {L"End Point", L"终点"}, {L"Offset Point", L"偏移点"}};
    const wchar_t* offsetValues[3][2] = {{L"0", L"0"}, {L"10", L"0"}, {L"10", L"5"}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            offset.push_back({Offset::kPoints[i][1 + j], named(offsetGroups[i][0], j ? L"E" : L"N"),
                              named(offsetGroups[i][1], j ? L"E" : L"N"), offsetValues[i][j], L"-1.5e8", grid});
    const std::vector<Field> polar{
        {Polar::kNorth, L"Known Point N", L"已知点 N", L"100", L"1e9", grid},
        {Polar::kEast, L"Known Point E", L"已知点 E", L"200", L"-1e9", grid},
        {Polar::kHeight, L"Known Point H", L"已知点 H", L"5", L"2e5", height},
        {Polar::kAngle, L"Offset Angle", L"偏移角", L"45.3000", L"400", L"from -360 to 360"},
        {Polar::kDistance, L"Offset Dis.", L"偏移距", L"10", L"-1", L"from 0 to 1000000"},
    };
    const std::vector<Field> convert{
        {CToolConvert::kSource[0], L"Source B", L"源坐标 B", L"40.0000", L"91", L"from -90 to 90"},
        {CToolConvert::kSource[1], L"Source L", L"源坐标 L", L"117.0000", L"400", L"from -180 to 360"},
        {CToolConvert::kSource[2], L"Source H", L"源坐标 H", L"50", L"2e5", height},
    };
    const std::vector<Page> pages{
        {ID_TOOL_INTERSECTION, 64, Meet::kCal, meet, {Meet::kResultNorth, Meet::kResultEast}, {}},
        {ID_TOOL_OFFSET_ANGLE, 63, Offset::kCal, offset, {Offset::kAngle, Offset::kDistance}, {}},
        {ID_TOOL_OFFSET_POINT, 62, Polar::kCal, polar, {Polar::kResultNorth, Polar::kResultEast, Polar::kResultHeight}, {}},
        {ID_TOOL_CONVERT, 61, CToolConvert::kConvert, convert,
         {CToolConvert::kTarget[0], CToolConvert::kTarget[1], CToolConvert::kTarget[2]},
         [&](CWnd* page) {
             D().SelectCombo(CToolConvert::kSourceKind, kConvertGeodetic, page);
             D().SelectCombo(CToolConvert::kTargetKind, kConvertPlane, page);
         }},
    };
    for (const LANGID lang : {LANG_ID_ENGLISH, LANG_ID_CHINESE}) {
        RestartIn(lang);
        const bool en = lang == LANG_ID_ENGLISH;
        for (const Page& p : pages) {
            CView* page = ShowPage(p.command, p.view);
            ASSERT_NE(page, nullptr);
            if (p.prepare)
                p.prepare(page);
            const auto results = [&] {
                std::vector<std::wstring> texts;
                for (int id : p.results)
                    texts.push_back(D().Text(id, page));
                return texts;
            };
            const std::vector<std::wstring> none(p.results.size());
            for (const Field& f : p.fields)
                D().SetEditText(f.id, f.good, page);
            D().Click(p.cal, page);
            const std::vector<std::wstring> computed = results();
            ASSERT_EQ(std::count(computed.begin(), computed.end(), L""), 0) << p.view;
            for (const Field& f : p.fields) {
                const std::wstring name = en ? f.en : f.zh;
                SCOPED_TRACE(WideToMb(name));
                const std::vector<std::pair<std::wstring, std::wstring>> bad{
                    {L"abc", en ? name + L" is not a number, Please Input Again!" : name + L"不是数字, 请重新输入!"},
                    {L"12a", en ? name + L" is not a number, Please Input Again!" : name + L"不是数字, 请重新输入!"},
                    {L"1e999", en ? name + L" is too big: it must be " + f.range + L", Please Input Again!" : L""},
                    {f.outside, en ? name + L" must be " + f.range + L", Please Input Again!" : L""},
                };
                for (const auto& [text, said] : bad) {
                    D().SetEditText(f.id, text, page);
                    // A changed field takes the result away at once.
                    EXPECT_EQ(results(), none) << WideToMb(text);
                    D().Boxes().Answer(IDOK);
                    D().Click(p.cal, page);
                    const std::wstring shown = D().Boxes().Boxes().back().text;
                    if (!said.empty())
                        EXPECT_EQ(shown, said);
                    else  // the Chinese range texts: the name first, the range's bounds in it
                        EXPECT_EQ(shown.rfind(name, 0), 0u) << WideToMb(shown);
                    EXPECT_TRUE(D().HasFocus(f.id, page)) << WideToMb(text);
                    EXPECT_EQ(results(), none) << WideToMb(text);
                }
                D().SetEditText(f.id, f.good, page);
                D().Click(p.cal, page);
                EXPECT_EQ(results(), computed);
            }
        }
    }
    // The polar point's angle is packed degrees, minutes and seconds: 60 minutes are no angle.
    CView* page = ShowPage(ID_TOOL_OFFSET_POINT, 62);
    ASSERT_NE(page, nullptr);
    D().SetEditText(Polar::kAngle, L"45.6000", page);
    D().Boxes().Answer(IDOK);
    D().Click(Polar::kCal, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, L"偏移角必须是ddd.mmss格式的角度, 分和秒小于60, 请重新输入!");
}

TEST_F(CalcPageTest, PagesInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = RestartIn(lang);
        CView* meet = ShowPage(ID_TOOL_INTERSECTION, 64);
        ASSERT_NE(meet, nullptr);
        for (int i = 0; i < 8; ++i)
            D().SetEditText(Meet::kPoints[i / 2][1 + i % 2], std::vector<std::wstring>{L"0", L"0", L"2", L"2", L"0", L"2", L"2", L"0"}[i], meet);
        D().Click(Meet::kCal, meet);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("calc_meet" + suffix, RECT{0, 50, 480, 588}));
        CView* offset = ShowPage(ID_TOOL_OFFSET_ANGLE, 63);
        ASSERT_NE(offset, nullptr);
        const std::vector<std::wstring> v{L"A", L"0", L"0", L"B", L"10", L"0", L"P", L"15", L"-5"};
        for (int i = 0; i < 9; ++i)
            D().SetEditText(Offset::kPoints[i / 3][i % 3], v[i], offset);
        D().Click(Offset::kCal, offset);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("calc_offset" + suffix, RECT{0, 50, 480, 588}));
        CView* polar = ShowPage(ID_TOOL_OFFSET_POINT, 62);
        ASSERT_NE(polar, nullptr);
        Type(polar, {{Polar::kName, L"K1"}, {Polar::kNorth, L"100"}, {Polar::kEast, L"200"}, {Polar::kHeight, L"5"},
                     {Polar::kAngle, L"45.3000"}, {Polar::kDistance, L"10"}, {Polar::kResultName, L"R1"}});
        D().Click(Polar::kCal, polar);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("calc_polar" + suffix, RECT{0, 50, 480, 588}));
    }
}
