// The record browser and its edit dialog on the program's frame: the list and
// the tree of the open data file, modify and delete from both, the log lines,
// the rewrite of the data file on closing, and the refusals of the edit dialog.
#include "RecordScreensTestEnv.h"

#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/browse/RecordLookoverEditDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/IoFaults.h"
#include "platform/gdi/Display.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {
using Browser = CDataFileRecordLookoverDlg;
using Edit = CDataFileRecordLookoverEditDlg;
// Browse sends this command under ID_MAIN_TOOL instead of building the dialog itself, so the tests
// also cover what the frame does before the browser opens and after it closes.
constexpr UINT ID_LOOKOVER = 33057;

// Gives the text the list shows for a metre value, so expected cells can be compared as strings.
// It rounds, so 1.23456 becomes 1.235. Widening char by char is enough because "%.3f" yields plain
// ASCII for the finite numbers used here.
std::wstring F3(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return std::wstring(buf, buf + std::strlen(buf));
}

// The dialogs are driven from inside: a handler for the next dialog is registered first, then the
// tap or command that opens it is sent, and the handler runs while the dialog is up. Calls
// therefore nest, with an edit handler running inside a browser script. The data file and the log
// are checked after Browse returns, because changes are written only when the browser closes.
class RecordBrowseTest : public RecordScreensTest {
protected:
    // Opens the browser from the Lookover command; `script` sees it, then it is closed with `close`.
    void Browse(std::function<void(Browser&)> script, int close = IDOK)
    {
        // This has to be registered before ChooseCommand below, which opens the dialog. The cast
        // is unchecked and rests on the handler being bound to Browser::kTemplate.
        D().OnNextDialog(Browser::kTemplate, [&, script, close](CDialog& d) {
            script(static_cast<Browser&>(d));
            // Values other than IDOK lead to the Escape key, not to a click on a button with that
            // id. Tests pass IDCANCEL to ask for Escape.
            if (close == IDOK)
                D().Click(IDOK, &d);
            else
                D().Key(VK_ESCAPE);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_TOOL, ID_LOOKOVER);
    }
    // Double-taps a row of the list and runs `edit` in the edit dialog that opens.
    void EditRow(Browser& b, int row, std::function<void(Edit&)> edit)
    {
        // Unlike Browse, this helper closes nothing: `edit` must end the dialog itself with OK or
        // Cancel, or the browser script cannot go on.
        D().OnNextDialog(Edit::kTemplate, [edit](CDialog& d) { edit(static_cast<Edit&>(d)); });
        D().DoubleTapListRow(Browser::kList, row, &b);
    }
    // The tree's counterpart of EditRow. It taps a point on the screen, so the item's place has to
    // be worked out first, and the same rule holds that `edit` closes the dialog.
    void EditTreeItem(Browser& b, HTREEITEM item, std::function<void(Edit&)> edit)
    {
        D().OnNextDialog(Edit::kTemplate, [edit](CDialog& d) { edit(static_cast<Edit&>(d)); });
        D().SelectTreeItem(Browser::kTree, item, &b);
        // Measured after the selection, so any scrolling the selection causes is already in the
        // rectangle. TRUE asks for the text part only, which puts the middle of the rectangle on
        // the label and not on the empty part of the row.
        const RECT r = [&] {
            RECT rect{};
            b.Tree().GetItemRect(item, &rect, TRUE);
            return rect;
        }();
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // GetItemRect answers in the tree's client coordinates, while DoubleTapAt is given a point
        // on the screen.
        b.Tree().ClientToScreen(&p);
        D().DoubleTapAt(p);
    }
    // Counts top-level items from 0, one for each element. An index past the end gives a null
    // item, since the walk stops at the first missing sibling; the tree test uses this to see that
    // an element is gone.
    HTREEITEM TreeItem(Browser& b, int index)
    {
        HTREEITEM item = b.Tree().GetRootItem();
        for (int i = 0; i < index && item; ++i)
            item = b.Tree().GetNextSiblingItem(item);
        return item;
    }
    // Collects the texts of the direct children in display order. An item without children gives
    // an empty list.
    std::vector<std::wstring> Children(Browser& b, HTREEITEM item)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM c = b.Tree().GetChildItem(item); c; c = b.Tree().GetNextSiblingItem(c))
            texts.push_back(b.Tree().GetItemText(c));
        return texts;
    }
    // The action has to be chosen first: the dialog opens on Delete with the name field disabled.
    // The antenna height goes in as text, so callers can try units and blanks. If the entries are
    // accepted, the final OK also closes the edit dialog.
    void Modify(Edit& e, const std::wstring& name, const std::wstring& antenna)
    {
        D().SelectCombo(Edit::kAction, Edit::kModify, &e);
        D().SetEditText(Edit::kName, name, &e);
        D().SetEditText(Edit::kAntHeight, antenna, &e);
        D().Click(IDOK, &e);
    }
};
}  // namespace

// The eight rows are one per vertex: row 0 for element 1, rows 1 to 3 for element 2 and rows 4 to
// 7 for element 3. The id column joins the element's id and the vertex index, so row 3 reads 2-2.
TEST_F(RecordBrowseTest, ListShowsEveryVertexWithGroundHeightsAndColours)
{
    Frame().m_params.m_RecordPar.dMaxStandardDeviationOfResiduals = 0.02;
    std::vector<StoredElement> e = SampleElements();
    // This vertex is the first of element 3 and so appears in row 4, whose colour is checked at
    // the end.
    e[2].vertices[0].residualSigma = 0.0202f;  // over the limit by 0.0002
    LoadElements(e);
    Browse([&](Browser& b) {
        CColorListCtrl& list = b.List();
        ASSERT_EQ(list.GetItemCount(), 8);
        EXPECT_TRUE(D().Visible(Browser::kList, &b));
        EXPECT_FALSE(D().Visible(Browser::kTree, &b));
        EXPECT_EQ(list.GetItemText(0, Browser::kColId), L"1-0");
        EXPECT_EQ(list.GetItemText(3, Browser::kColId), L"2-2");
        EXPECT_EQ(list.GetItemText(1, Browser::kColName), L"路线");
        double n = 0, east = 0, u = 0;
        // The same position as the first sample vertex, converted by the frame itself, so the
        // expected texts follow whatever projection is set. The height column then shows u less
        // the 1.5 m antenna, while the elevation column keeps the unreduced 25.000.
        Frame().WgsToLocal(30.5, 114.3, 25.0, n, east, u);
        EXPECT_EQ(list.GetItemText(0, Browser::kColNorth), F3(n));
        EXPECT_EQ(list.GetItemText(0, Browser::kColEast), F3(east));
        EXPECT_EQ(list.GetItemText(0, Browser::kColHeight), F3(u - 1.5)) << "ground height, as exported";
        EXPECT_EQ(list.GetItemText(0, Browser::kColElv), L"25.000");
        // Half a degree is 30 minutes, so 30.5 reads 030d30m with the degrees padded to three
        // digits.
        EXPECT_EQ(list.GetItemText(0, Browser::kColLat), L"030d30m00.00000000s");
        EXPECT_EQ(list.GetItemText(0, Browser::kColRemark), L"界桩");
        EXPECT_EQ(list.GetItemText(0, Browser::kColAntHeight), L"1.500");
        EXPECT_EQ(list.GetItemText(0, Browser::kColExt), L"红色");
        EXPECT_EQ(list.GetItemText(4, Browser::kColExt), L"");
        EXPECT_EQ(list.GetItemText(0, Browser::kColState), L"Dif 3D");
        EXPECT_EQ(list.GetItemText(0, Browser::kColTime), L"12/12 08:40:5");
        EXPECT_EQ(list.GetItemImage(1), kFormLine);
        // COLORREF holds blue in the high byte and red in the low one: 0x00FF0000 is blue, for
        // normal rows, and 0x004065FF is an orange red, for rows over the limit.
        COLORREF c = 0;
        ASSERT_TRUE(list.GetItemColor(0, c));
        EXPECT_EQ(c, 0x00FF0000u) << "an STD equal to the limit is normal";
        ASSERT_TRUE(list.GetItemColor(2, c));
        EXPECT_EQ(c, 0x004065FFu);
        ASSERT_TRUE(list.GetItemColor(4, c));
        EXPECT_EQ(c, 0x004065FFu) << "0.0002 over the limit";
    });
}

// With the east-first setting the column ids stay where they are and only their contents change
// places. kColNorth then holds the east value and kColLat the longitude: 114.3 degrees is 114d18m,
// since 0.3 * 60 = 18.
TEST_F(RecordBrowseTest, EastFirstSwapsTheColumns)
{
    Frame().m_params.m_UnitPar.nNEDisplayType = 1;
    LoadElements(SampleElements());
    Browse([&](Browser& b) {
        double n = 0, east = 0, u = 0;
        Frame().WgsToLocal(30.5, 114.3, 25.0, n, east, u);
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColNorth), F3(east));
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColEast), F3(n));
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColLat), L"114d18m00.00000000s");
    });
}

// Row 2 is vertex 2-1, but name and antenna height belong to the whole element. The edit must
// therefore reach rows 1 to 3 and leave rows 0 and 4, the neighbouring elements, alone.
TEST_F(RecordBrowseTest, ModifyFromTheListRenamesEveryRowAndShiftsHeights)
{
    LoadElements(SampleElements());
    Browse([&](Browser& b) {
        // Heights are taken before the edit, because the check below is on the shift: raising the
        // antenna from 2.000 to 2.500 lowers each ground height by 0.5.
        const std::wstring h1 = b.List().GetItemText(1, Browser::kColHeight);
        const std::wstring h3 = b.List().GetItemText(3, Browser::kColHeight);
        EditRow(b, 2, [&](Edit& e) {
            EXPECT_EQ(D().Text(Edit::kName, &e), L"路线");
            EXPECT_EQ(D().Text(Edit::kAntHeight, &e), L"2.000");
            EXPECT_FALSE(D().Enabled(Edit::kName, &e)) << "Delete is the first action";
            Modify(e, L"新路线", L"2.500");
        });
        for (int row : {1, 2, 3}) {
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColName), L"新路线");
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColAntHeight), L"2.500");
        }
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColName), L"P1");
        EXPECT_EQ(b.List().GetItemText(4, Browser::kColName), L"地块");
        EXPECT_EQ(b.List().GetItemText(1, Browser::kColHeight), F3(std::wcstod(h1.c_str(), nullptr) - 0.5));
        EXPECT_EQ(b.List().GetItemText(3, Browser::kColHeight), F3(std::wcstod(h3.c_str(), nullptr) - 0.5));
        // The change is only pending here; the data file is written when Browse closes the dialog
        // after this script.
        EXPECT_TRUE(b.Modified());
    });
    // The log is compared as bytes, with the Chinese text in the device code page and CRLF line
    // ends. The old values come first, so the entry alone tells what was overwritten.
    EXPECT_NE(LogText().find("Modify Sog Data:\r\nID:2, \r\nOld Name:" + WideToMb(L"路线") + ", Remark:" +
                             WideToMb(L"道路") + ", AntHgt:2.000\r\nNew Name:" + WideToMb(L"新路线") + ", Remark:" +
                             WideToMb(L"道路") + ", AntHgt:2.500\r\nExtProperty:" + WideToMb(L"沥青") + ",,\r\n"),
              std::string::npos);
    // The data file was rewritten: it reads back with the new name and antenna height.
    ASSERT_TRUE(Frame().OpenDataFile(Frame().m_project.info.strDataFileName));
    // Looked up by element id, not by position. The null check has to stop the test, because the
    // lines after it dereference the pointer.
    const CFeature* f = Frame().m_dataFile.FindFeatureById(2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->attributes.name, L"新路线");
    EXPECT_DOUBLE_EQ(f->attributes.antennaHeight, 2.5);
    // A modify changes the element's shared fields and must not drop or add points.
    EXPECT_EQ(f->vertices.size(), 3u);
}

// A data file another program wrote in UTF-8 without a byte-order mark reads as
// the device's own code page, so its names show garbled. A modify of the antenna
// height alone writes that field anew and keeps the bytes of every other field:
// the name, the property and the extended properties are what they were, even
// where they hold bytes the code page cannot give back (a stray byte too).
TEST_F(RecordBrowseTest, ModifyKeepsTheBytesOfFieldsLeftAsTheyWere)
{
    // The file is built as wide text, turned into UTF-8 and then damaged on purpose, so that a
    // round trip through the code page could not restore it. Only a rewrite that copies the
    // untouched bytes can pass.
    std::vector<StoredElement> elements = SampleElements();
    elements[1].attributes.name = L"路";  // three bytes in UTF-8: the last pairs with no second byte
    elements[1].attributes.extProperties = {L"沥青路面", L"北"};
    std::wstring text;
    for (const StoredElement& e : elements)
        for (size_t i = 0; i < e.vertices.size(); ++i)
            text += FormatSogLine(e.attributes, static_cast<int32_t>(i), e.vertices[i]);
    std::string bytes = WideToUtf8(text);
    // The comma is part of the search text so that the stray byte lands at the end of the field.
    // The needle is 4 bytes long, so a match at 100 puts 0xFF at 103 and moves the comma to 104.
    // The search goes on from 103 and cannot find the same match again.
    const std::string north = WideToUtf8(L"北,");
    for (size_t at = bytes.find(north); at != std::string::npos; at = bytes.find(north, at))
        bytes.insert(at += north.size() - 1, "\xFF");
    const std::wstring name = Frame().m_project.info.strDataFileName;
    WriteDeviceFile(kRecordDataFolder + L"\\" + name, bytes);
    ASSERT_TRUE(Frame().OpenDataFile(name));

    Browse([&](Browser& b) {
        // The shared Modify helper is not used, because it would type the name again, and this
        // test needs the name field left as the dialog filled it.
        EditRow(b, 2, [&](Edit& e) {
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            D().SetEditText(Edit::kAntHeight, L"2.700", &e);
            D().Click(IDOK, &e);
        });
    });
    // The rows of the line: field 7 (the antenna height) anew, the rest as they stood.
    std::vector<std::string> want;
    // Splits the bytes into rows, each kept with its CRLF. The last row must end in CRLF too: find
    // would otherwise give npos, and npos + 2 wraps round to 1 and sends `start` back.
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find("\r\n", start) + 2;
        std::string row = bytes.substr(start, end - start);
        // The comma belongs to the test, so an id such as 21 would not match. Element 2 has one
        // row per vertex, and the antenna height is expected anew in each of them.
        if (row.starts_with("2,")) {
            size_t at = 0;
            // Seven commas are passed, counting fields from 0, which leaves `at` on the first byte
            // of field 7. The replacement runs to the next comma and keeps that comma.
            for (int comma = 0; comma < 7; ++comma)
                at = row.find(',', at) + 1;
            row.replace(at, row.find(',', at) - at, "2.700");
        }
        want.push_back(row);
        start = end;
    }
    std::string expected;
    for (const std::string& row : want)
        expected += row;
    // The whole file is compared byte for byte, so a field converted and written back differently
    // in any row fails the test.
    EXPECT_EQ(ReadDeviceFile(SogPath()), expected);
}

// From the list a delete takes one vertex, here 2-1, and not the element. The tree's delete,
// tested further down, takes the whole element.
TEST_F(RecordBrowseTest, DeleteFromTheListRemovesOneVertexAndRecolours)
{
    LoadElements(SampleElements());
    Browse(
        [&](Browser& b) {
            EditRow(b, 2, [&](Edit& e) {  // Delete, asked first
                // The answer is queued before the click, because the click raises the question and
                // does not return until it is answered. No action is chosen first, since Delete is
                // preselected.
                D().Boxes().Answer(IDOK);
                D().Click(IDOK, &e);
            });
            EXPECT_EQ(Boxes().back().text, L"Make Sure to Delete the Record 2-1 " + std::wstring(L"路线") + L"?");
            ASSERT_EQ(b.List().GetItemCount(), 7);
            // The remaining vertex moves up one row but keeps its own index, so the ids go from
            // 2-0 to 2-2.
            EXPECT_EQ(b.List().GetItemText(2, Browser::kColId), L"2-2");
            COLORREF c = 0;
            ASSERT_TRUE(b.List().GetItemColor(2, c));
            EXPECT_EQ(c, 0x00FF0000u) << "the row that moved up keeps its own colour";
        },
        IDCANCEL);  // Esc closes too, and still writes the file
    EXPECT_NE(LogText().find("Delete Sog Data:\r\nID:2, Name:" + WideToMb(L"路线") + ",Remark:" + WideToMb(L"道路")),
              std::string::npos);
    ASSERT_TRUE(Frame().OpenDataFile(Frame().m_project.info.strDataFileName));
    const CFeature* f = Frame().m_dataFile.FindFeatureById(2);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->vertices.size(), 2u);
    // The gap is kept in the file as well: the second vertex still carries index 2 after the
    // rewrite and is not renumbered to 1.
    EXPECT_EQ(PointIndexOf(f->vertices[1]), 2);
}

// Chains edits inside one browser session, where each must start from the result of the one
// before. Rows have to be matched to vertices afresh after the delete, or texts, images and
// colours would stay with the old row numbers.
TEST_F(RecordBrowseTest, RowsFollowTwoModifiesAndADeleteOfOneElement)
{
    Frame().m_params.m_RecordPar.dMaxStandardDeviationOfResiduals = 0.02;
    LoadElements(SampleElements());
    Browse([&](Browser& b) {
        const std::wstring h21 = b.List().GetItemText(2, Browser::kColHeight);
        EditRow(b, 2, [&](Edit& e) { Modify(e, L"L2", L"2.500"); });
        // Opened through another vertex of the same element, the dialog must already show the
        // 2.500 entered through row 2.
        EditRow(b, 1, [&](Edit& e) {
            EXPECT_EQ(D().Text(Edit::kAntHeight, &e), L"2.500");
            Modify(e, L"L3", L"3");
        });
        EditRow(b, 1, [&](Edit& e) {  // 2-0 goes
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &e);
        });
        ASSERT_EQ(b.List().GetItemCount(), 7);
        // Each shift is read back from the three decimals shown, as the rows were edited one after the other.
        const std::wstring once = F3(std::wcstod(h21.c_str(), nullptr) + 2.0 - 2.5);
        EXPECT_EQ(b.List().GetItemText(1, Browser::kColHeight), F3(std::wcstod(once.c_str(), nullptr) + 2.5 - 3.0));
        for (int row : {1, 2}) {
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColId), row == 1 ? L"2-1" : L"2-2");
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColName), L"L3");
            // The cell shows the text as it was typed, "3", and not the number formatted to three
            // decimals.
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColAntHeight), L"3");
            EXPECT_EQ(b.List().GetItemText(row, Browser::kColExt), L"沥青");
        }
        // Element 3 started in row 4 and has moved up with its own antenna height and image,
        // untouched by the edits of element 2.
        EXPECT_EQ(b.List().GetItemText(3, Browser::kColId), L"3-0");
        EXPECT_EQ(b.List().GetItemText(3, Browser::kColAntHeight), L"1.800");
        EXPECT_EQ(b.List().GetItemImage(3), kFormSurface);
        COLORREF c = 0;
        ASSERT_TRUE(b.List().GetItemColor(1, c));
        EXPECT_EQ(c, 0x004065FFu) << "2-1, its standard deviation over the limit, moved up with its colour";
        ASSERT_TRUE(b.List().GetItemColor(2, c));
        EXPECT_EQ(c, 0x00FF0000u);
    });
}

TEST_F(RecordBrowseTest, TreeShowsElementsAndModifyRebuildsTheItem)
{
    // The line is shortened to two points 0.01 degrees of latitude apart. A degree of latitude is
    // about 111 km, so the length is some 1.1 km, enough for the perimeter to be shown in km.
    std::vector<StoredElement> e = SampleElements();
    // A line just over a kilometre.
    e[1].vertices = {RecordFix(30.5, 114.3, 26.0), RecordFix(30.51, 114.3, 26.0)};
    LoadElements(e);
    Browse([&](Browser& b) {
        // Entry 1 of the view box is the tree. List and tree take turns, so one being visible
        // means the other is hidden.
        D().SelectCombo(Browser::kView, 1, &b);
        EXPECT_TRUE(D().Visible(Browser::kTree, &b));
        EXPECT_FALSE(D().Visible(Browser::kList, &b));
        ASSERT_EQ(b.Tree().GetItemText(TreeItem(b, 0)), L"1# P1");
        EXPECT_EQ(Children(b, TreeItem(b, 0)), (std::vector<std::wstring>{L"Number:1", L"Ang Hgt:1.500m",
                                                                            L"Property:界桩"}));
        const std::vector<std::wstring> line = Children(b, TreeItem(b, 1));
        ASSERT_EQ(line.size(), 4u);
        // Only the label and the unit are checked; the figure between them depends on the length
        // computation, which this test does not cover.
        EXPECT_EQ(line[3].substr(0, 10), L"Perimeter:");
        EXPECT_EQ(line[3].substr(line[3].size() - 2), L"km");
        const std::vector<std::wstring> surface = Children(b, TreeItem(b, 2));
        ASSERT_EQ(surface.size(), 5u);
        EXPECT_EQ(surface[4].substr(0, 5), L"Area:");
        EXPECT_EQ(surface[4].substr(surface[4].size() - 2), L"m2");

        // The tree hands the height over with its unit, "1.500m", unlike the list. The text typed
        // back also ends in "m" and must still be read as 1.6.
        EditTreeItem(b, TreeItem(b, 0), [&](Edit& d) {
            EXPECT_EQ(D().Text(Edit::kAntHeight, &d), L"1.500m");
            Modify(d, L"P1a", L"1.600m");
        });
        EXPECT_EQ(b.Tree().GetItemText(TreeItem(b, 0)), L"1# P1a");
        // A modify builds the children anew with the labels "Pt Num:" and "Ant. Hgt:", where the
        // first filling gives "Number:" and "Ang Hgt:". Code that looks for a child by its label
        // has to expect both.
        EXPECT_EQ(Children(b, TreeItem(b, 0)), (std::vector<std::wstring>{L"Pt Num:1", L"Ant. Hgt:1.600m",
                                                                            L"Property:界桩"}));
        // Delete the whole surface, asked first.
        EditTreeItem(b, TreeItem(b, 2), [&](Edit& d) {
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
        });
        EXPECT_EQ(Boxes().back().text, L"Make Sure to Delete the Element 3# " + std::wstring(L"地块") + L" and All Its Points?");
        // A null item means only two top-level items are left. The surface was the last, so no
        // other item can have moved into its place.
        EXPECT_EQ(TreeItem(b, 2), HTREEITEM{});
        // A child item is no element: nothing opens.
        D().SelectTreeItem(Browser::kTree, b.Tree().GetChildItem(TreeItem(b, 0)), &b);
    });
    EXPECT_NE(LogText().find("Old Name:P1, Remark:" + WideToMb(L"界桩") + ", AntHgt:1.500m\r\nNew Name:P1a"),
              std::string::npos);
    EXPECT_NE(LogText().find("Delete Sog Data:\r\nID:3, Name:" + WideToMb(L"地块")), std::string::npos);
    ASSERT_TRUE(Frame().OpenDataFile(Frame().m_project.info.strDataFileName));
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 2);
    EXPECT_EQ(Frame().m_dataFile.FindFeatureById(1)->attributes.name, L"P1a");
    EXPECT_DOUBLE_EQ(Frame().m_dataFile.FindFeatureById(1)->attributes.antennaHeight, 1.6);
    // The browser reopens in the tree.
    Browse([&](Browser& b) { EXPECT_TRUE(D().Visible(Browser::kTree, &b)); });
}

// A record's property shown in the edit dialog comes back as it was when only
// the name changes, whatever the options list holds: the start of an option in
// either case, an option in another case, a text of no option, or nothing.
TEST_F(RecordBrowseTest, ModifyKeepsTheRecordsPropertyWhenOnlyTheNameChanges)
{
    // The options are chosen to mislead a lookup: "fence" is the start of "fence post" and also
    // equals "Fence" but for case. A combo box that picks an entry by prefix or without regard to
    // case would replace the record's own text.
    Frame().OptionList().ClearOptions();
    for (const wchar_t* option : {L"fence post", L"Fence", L"manhole"})
        Frame().OptionList().AddOption(option);
    const std::vector<std::wstring> properties = {L"fence", L"FENCE POST", L"fence post", L"gate", L""};
    std::vector<StoredElement> e;
    for (size_t i = 0; i < properties.size(); ++i) {
        StoredElement point;
        point.attributes = {L"P" + std::to_wstring(i + 1), properties[i], kFormPoint,
                            static_cast<int32_t>(i + 1), 1.5, {}};
        point.vertices = {RecordFix(30.5 + 0.001 * static_cast<double>(i), 114.3, 25.0)};
        e.push_back(point);
    }
    LoadElements(e);
    Browse([&](Browser& b) {
        // Each element has a single vertex, so row i is record i + 1.
        for (size_t i = 0; i < properties.size(); ++i)
            EditRow(b, static_cast<int>(i), [&](Edit& edit) {
                // Checked before anything is changed: the field must open with the stored text
                // itself, not with the option nearest to it.
                EXPECT_EQ(D().Text(Edit::kProperty, &edit), properties[i]);
                D().SelectCombo(Edit::kAction, Edit::kModify, &edit);
                D().SetEditText(Edit::kName, L"Q" + std::to_wstring(i + 1), &edit);
                D().Click(IDOK, &edit);
            });
    });
    ASSERT_TRUE(Frame().OpenDataFile(Frame().m_project.info.strDataFileName));
    for (size_t i = 0; i < properties.size(); ++i) {
        const CFeature* f = Frame().m_dataFile.FindFeatureById(static_cast<int32_t>(i + 1));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->attributes.name, L"Q" + std::to_wstring(i + 1));
        EXPECT_EQ(f->attributes.remark, properties[i]) << "record " << i + 1;
    }
}

// Each entry is refused with one box, and the dialog stays open on the field at fault. The cases
// run in a single browser session, so a refused value that leaked into the list would show in the
// next check of row 0.
TEST_F(RecordBrowseTest, EditRefusesBadEntriesAndChangesNothing)
{
    LoadElements(SampleElements());
    const std::string before = ReadDeviceFile(SogPath());
    const struct {
        int field;
        std::wstring text;
        std::wstring message;
    } cases[] = {
        {Edit::kName, L"P,1", L"Name, Property and Ext. Property Cannot Contain Commas or Line Breaks!"},
        // A line break cannot be typed in the one-line field (Enter is the dialog's OK): a comma can.
        {Edit::kProperty, L"a,b", L"Name, Property and Ext. Property Cannot Contain Commas or Line Breaks!"},
        {Edit::kAntHeight, L"abc", L"The Antenna Height is not a number, Please Input Again!"},
        {Edit::kAntHeight, L"1.5x", L"The Antenna Height is not a number, Please Input Again!"},
        {Edit::kAntHeight, L"", L"The Antenna Height is not a number, Please Input Again!"},
        {Edit::kAntHeight, L"m", L"The Antenna Height is not a number, Please Input Again!"},
    };
    Browse([&](Browser& b) {
        for (const auto& c : cases) {
            // Narrowing the text char by char works because the case texts are ASCII.
            SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
            const size_t boxes = Boxes().size();
            EditRow(b, 0, [&](Edit& e) {
                D().SelectCombo(Edit::kAction, Edit::kModify, &e);
                D().SetEditText(c.field, c.text, &e);
                // Queued before OK, because the refusal box comes up during that click and waits
                // for an answer.
                D().Boxes().Answer(IDOK);
                D().Click(IDOK, &e);
                // A failing ASSERT leaves only this lambda, not the test, and then the Cancel
                // below is not sent either.
                ASSERT_EQ(Boxes().size(), boxes + 1);
                EXPECT_EQ(Boxes().back().text, c.message);
                EXPECT_EQ(Boxes().back().caption, L"Warning");
                EXPECT_TRUE(D().HasFocus(c.field == Edit::kProperty ? Edit::kProperty : c.field, &e));
                // The refusal keeps the dialog open, so Cancel is needed to return to the browser
                // and try the next case.
                D().Click(IDCANCEL, &e);
            });
            EXPECT_EQ(b.List().GetItemText(0, Browser::kColName), L"P1");
        }
        EXPECT_FALSE(b.Modified());
        // Blanks and "m" after the number are taken.
        EditRow(b, 0, [&](Edit& e) { Modify(e, L"P1", L" 1.700 m"); });
        // The cell keeps the typed text with its leading blank and unit, while the stored value is
        // the parsed number 1.7.
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColAntHeight), L" 1.700 m");
    });
    EXPECT_DOUBLE_EQ(Frame().m_dataFile.FindFeatureById(1)->attributes.antennaHeight, 1.7);
    EXPECT_NE(ReadDeviceFile(SogPath()), before);
}

// Equal bytes alone would not show whether the file was written again with the same content, so
// its modification time is compared too. A cancelled edit must count as no change.
TEST_F(RecordBrowseTest, OkWithoutChangeLeavesTheFileUntouched)
{
    LoadElements(SampleElements());
    const std::string host = Host(SogPath());
    const auto mtime = std::filesystem::last_write_time(host);
    const std::string before = ReadDeviceFile(SogPath());
    Browse([&](Browser& b) {
        EditRow(b, 0, [&](Edit& e) { D().Click(IDCANCEL, &e); });
        EXPECT_FALSE(b.Modified());
    });
    EXPECT_EQ(ReadDeviceFile(SogPath()), before);
    EXPECT_EQ(std::filesystem::last_write_time(host), mtime);
    EXPECT_EQ(LogText().find("Sog Data"), std::string::npos);
}

// Closing with OK after a modify writes the whole data file again (seconds for a day of
// automatic lines): the busy mark stands in the middle of the screen, shown at once, while
// the file still holds its old bytes, and is gone once the browser has closed.
TEST_F(RecordBrowseTest, OkAfterAModifyShowsTheBusyMarkWhileTheFileIsWritten)
{
    // Stands in for the screen's display so that the test sees each frame at the moment it is
    // presented. That is the only time the busy mark can be caught, because it is gone again
    // before Browse returns.
    class WatchingDisplay : public Display {
    public:
        void Present(const RECT*) override
        {
            if (watch)
                watch(*screen_);
        }
        void PumpInput(InputSink&) override {}
        std::function<void(const Surface&)> watch;
    };
    LoadElements(SampleElements());
    const std::string before = ReadDeviceFile(SogPath());
    auto owned = std::make_unique<WatchingDisplay>();
    // SetScreenDisplay takes over the object, so this reference is good only until another display
    // is set at the end of the test.
    WatchingDisplay& display = *owned;
    SetScreenDisplay(std::move(owned));
    const RECT mark = CWaitCursor::MarkArea();
    // The mark: a black-bordered square, white inside its corners.
    const auto markShown = [&](const Surface& screen) {
        // A RECT's right and bottom lie just outside it, hence the - 1 for the far corner. The
        // third pixel is taken 3 in from the corner, past the black border.
        return screen.At(mark.left, mark.top) == PixelFromColor(RGB(0, 0, 0)) &&
               screen.At(mark.right - 1, mark.bottom - 1) == PixelFromColor(RGB(0, 0, 0)) &&
               screen.At(mark.left + 3, mark.top + 3) == PixelFromColor(RGB(255, 255, 255));
    };
    bool shownWhileOld = false;
    Browse([&](Browser& b) {
        EditRow(b, 2, [&](Edit& e) { Modify(e, L"新路线", L"2.500"); });
        EXPECT_FALSE(markShown(*ScreenSurface()));
        // Set only after the edit is done, so just the frames drawn while the browser closes are
        // watched. The result stays true once reached, since later frames show the new file or no
        // mark. The file is read only when the mark is on the screen.
        display.watch = [&](const Surface& screen) {
            shownWhileOld = shownWhileOld || (markShown(screen) && ReadDeviceFile(SogPath()) == before);
        };
    });
    // The callback refers to locals of this test and must not run any longer. The pump after it
    // lets the area under the mark be repainted before the last look.
    display.watch = nullptr;
    PumpUntilIdle();
    EXPECT_TRUE(shownWhileOld) << "no busy mark while the file was written";
    EXPECT_NE(ReadDeviceFile(SogPath()), before);
    EXPECT_FALSE(markShown(*ScreenSurface())) << "the mark stayed after the browser closed";
    EXPECT_EQ(CWaitCursor::Active(), 0);
    // Puts a plain display back in place of the watching one, which ends the life of `display`.
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
}

// A rewrite the data file refuses never traps the browser: OK or Escape closes it
// after one box that says what became of the change, the file keeps what it
// holds, and the log holds only what reached it.
TEST_F(RecordBrowseTest, ARefusedRewriteIsSaidOnceAndTheBrowserCloses)
{
    // A line too long for any record between the records, kept by its place.
    const std::string longLine(70 * 1024, 'x');
    // Both ways of closing must behave alike, so each pass writes the file again and starts from
    // the same content.
    for (const int close : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(close == IDOK ? "OK" : "Escape");
        const std::wstring name = Frame().m_project.info.strDataFileName;
        const std::vector<StoredElement> elements = SampleElements();
        std::string file = SogText(elements);
        // The long line goes in front of the first row of element 2, which puts it between two
        // records and not at an end of the file.
        file.insert(file.find("2,[LINE]"), longLine + "\r\n");
        WriteDeviceFile(kRecordDataFolder + L"\\" + name, file);
        D().Boxes().Answer(IDOK);  // the long line is said as the file opens
        ASSERT_TRUE(Frame().OpenDataFile(name));
        const std::string logBefore = LogText();
        const size_t boxesBefore = Boxes().size();
        std::string theirs = file;
        Browse(
            [&](Browser& b) {
                // The negative height also shows that a value below zero is accepted and kept.
                EditRow(b, 0, [&](Edit& e) { Modify(e, L"P1b", L"-0.300"); });
                // Meanwhile another program changes the long line, keeping its size.
                theirs.replace(theirs.find(longLine), 4, "yyyy");
                // Four bytes replace four, so the size stays the same and a check of the size
                // alone would miss the change. It is written while the browser still holds its
                // edit, so the conflict shows up only at closing.
                WriteDeviceFile(SogPath(), theirs);
                D().Boxes().Answer(IDOK);
            },
            close);
        const std::vector<MessageBoxRecord> boxes = Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << "said once";
        const std::wstring text = boxes.back().text;
        EXPECT_EQ(boxes.back().caption, L"Warning");
        EXPECT_NE(text.find(DeviceFileName(SogPath())), std::wstring::npos) << WideToUtf8(text);
        EXPECT_NE(text.find(L"-edited.sog"), std::wstring::npos) << "where the change is kept: " << WideToUtf8(text);
        EXPECT_EQ(ReadDeviceFile(SogPath()), theirs) << "what the other program wrote stays";
        // The records shown are the file's; the change is in the copy, whole.
        EXPECT_EQ(Frame().m_dataFile.FindFeatureById(1)->attributes.name, L"P1");
        // The copy lies beside the data file and is named by cutting the 4 characters of ".sog":
        // a.sog gives a-edited.sog.
        const std::wstring copy = DeviceParent(SogPath()) + L"\\" +
                                  DeviceFileName(SogPath()).substr(0, DeviceFileName(SogPath()).size() - 4) +
                                  L"-edited.sog";
        // Read with a store of its own, so the frame's records, already back to those of the file,
        // are not disturbed.
        CDataFileStore kept;
        ASSERT_TRUE(kept.Load(copy, nullptr));
        EXPECT_EQ(kept.FindFeatureById(1)->attributes.name, L"P1b");
        EXPECT_DOUBLE_EQ(kept.FindFeatureById(1)->attributes.antennaHeight, -0.3);
        // Removed so that the second pass has to make the copy itself and cannot pass on the one
        // left by the first.
        DeleteFileW(copy);
        // Only what was logged since the start of this pass counts, because the log grows from
        // pass to pass.
        const std::string log = LogText().substr(logBefore.size());
        EXPECT_EQ(log.find("Modify Sog Data"), std::string::npos) << "the log holds only what reached the file";
        EXPECT_NE(log.find("kept in"), std::string::npos);
    }
}

// A rewrite that cannot be written anywhere (no rename succeeds) says the change
// is lost; the file stays whole and the records shown are its own again.
TEST_F(RecordBrowseTest, ARewriteThatCannotBeWrittenAnywhereSaysTheChangeIsLost)
{
    LoadElements(SampleElements());
    const std::string before = ReadDeviceFile(SogPath());
    const std::string logBefore = LogText();
    std::optional<IoFaultInjector> fault;
    Browse([&](Browser& b) {
        EditRow(b, 0, [&](Edit& e) {
            D().Boxes().Answer(IDOK);  // the delete asked
            D().Click(IDOK, &e);
        });
        // The faults begin after the delete has been confirmed and before the browser closes, so
        // only the rewrite meets them. The optional lets the script start them and the test end
        // them with reset, before it reads any file.
        fault.emplace();
        fault->FailRename();
        D().Boxes().Answer(IDOK);
    });
    fault.reset();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().caption, L"Warning");
    EXPECT_NE(Boxes().back().text.find(L"They are lost"), std::wstring::npos) << WideToUtf8(Boxes().back().text);
    EXPECT_EQ(ReadDeviceFile(SogPath()), before) << "the old file stays whole";
    EXPECT_EQ(LogText().substr(logBefore.size()).find("Delete Sog Data"), std::string::npos);
    // Element 1 had been deleted in memory. It must be back, because the delete did not reach the
    // file.
    EXPECT_NE(Frame().m_dataFile.FindFeatureById(1), nullptr) << "the file's records are shown again";
}

// Every way a rewrite is refused or fails, left by OK and by Escape, in both
// languages: the program runs on (the box's loop repaints the browser and the
// map beneath it while the records are read again), one box says what became
// of the change, the browser closes, the file keeps what it holds, and the
// records shown are the file's.
TEST_F(RecordBrowseTest, EveryRefusedOrFailedRewriteLeavesTheProgramRunning)
{
    const auto host = [](const std::wstring& devicePath) { return *ResolveHostPath(devicePath); };
    enum Kind { kAppended, kByteChanged, kLastLineCut, kFileReadOnly, kFolderReadOnly, kDiskFull };
    struct Way {
        const char* name;
        Kind kind;
        bool keptBeside;  // the copy beside the file can be written
    };
    const std::vector<Way> ways = {
        {"another program appended a record", kAppended, true},
        {"another program changed one byte, same size", kByteChanged, true},
        {"another program cut the last line", kLastLineCut, true},
        {"the data file is read-only", kFileReadOnly, true},
        {"the data folder is read-only", kFolderReadOnly, false},
        {"the disk is full", kDiskFull, false},
    };
    // Brings about one kind of trouble while the browser holds unsaved edits. The three kinds that
    // change the content fall through to the write at the end; the others return early, because
    // they change permissions or inject faults and leave the bytes alone.
    const auto apply = [&](Kind kind, std::optional<IoFaultInjector>& fault) {
        std::string bytes = ReadDeviceFile(SogPath());
        switch (kind) {
        case kAppended:
            bytes += "9,[POINT],0,Q9,30.1,117.1,12.000,1.500,,8,Fix,4,1.00,0.60,0.80,0,0.0200,"
                     "2025-12-12 08:40:00.00,2397,462018,\r\n";
            break;
        // "P1" becomes "Q1", so the length of the file does not change.
        case kByteChanged: bytes[bytes.find("P1")] = 'Q'; break;
        // Starts the search before the final newline so that it finds the one ending the row
        // before. With "a\r\nb\r\n", size 6, the search from 4 finds 2, and erasing from 3 leaves
        // "a\r\n".
        case kLastLineCut: bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1); break;
        case kFileReadOnly: ::chmod(host(SogPath()).c_str(), 0444); return;
        case kFolderReadOnly: ::chmod(host(kRecordDataFolder).c_str(), 0555); return;
        case kDiskFull:
            fault.emplace();
            // Log files are left out of the fault so that logging still works; other writes fail
            // from their first byte.
            fault->SparePathsContaining(".log");
            fault->FailAtByte(0);
            return;
        }
        WriteDeviceFile(SogPath(), bytes);
    };
    for (const LANGID lang : {LANG_ID_ENGLISH, LANG_ID_CHINESE}) {
        StartIn(lang);
        for (const Way& way : ways) {
            for (const int close : {IDOK, IDCANCEL}) {
                SCOPED_TRACE(std::string(lang == LANG_ID_CHINESE ? "Chinese, " : "English, ") + way.name +
                             (close == IDOK ? ", OK" : ", Escape"));
                // Loads the samples again for every combination, because the one before may have
                // left a changed file behind.
                LoadElements(SampleElements());
                std::optional<IoFaultInjector> fault;
                std::string expected;
                size_t boxesBefore = 0;
                Browse(
                    [&](Browser& b) {
                        EditRow(b, 0, [&](Edit& e) { Modify(e, L"P1b", L"-0.300"); });
                        // Row 1 is vertex 2-0. With a modify and a delete both pending, the check
                        // for three vertices further down shows that the delete was undone in
                        // memory too.
                        EditRow(b, 1, [&](Edit& e) {
                            D().Boxes().Answer(IDOK);  // the delete asked
                            D().Click(IDOK, &e);
                        });
                        // Counted after the delete's own question, so that the one box expected
                        // later is the one about the rewrite.
                        boxesBefore = Boxes().size();
                        apply(way.kind, fault);
                        expected = ReadDeviceFile(SogPath());
                        D().Boxes().Answer(IDOK);
                    },
                    close);
                // Faults and permissions are put back before the first check, because a failing
                // ASSERT would leave the test with the folder still read-only.
                fault.reset();
                ::chmod(host(kRecordDataFolder).c_str(), 0755);
                ::chmod(host(SogPath()).c_str(), 0644);
                const std::vector<MessageBoxRecord> boxes = Boxes();
                ASSERT_EQ(boxes.size(), boxesBefore + 1) << "said once";
                const std::wstring copy = DeviceParent(SogPath()) + L"\\" +
                                          DeviceFileName(SogPath()).substr(0, DeviceFileName(SogPath()).size() - 4) +
                                          L"-edited.sog";
                // The message is built with the mark \x1 where the reason goes, since the reason
                // differs from way to way. Only the text in front of the mark is compared, which
                // is enough to tell the "kept" message, 6855, from the other one, 6856.
                const std::wstring said = FormatW(LoadStringW(way.keptBeside ? 6855 : 6856).c_str(), L"\x1", copy.c_str());
                const std::wstring text = boxes.back().text;
                EXPECT_EQ(text.substr(0, said.find(L'\x1')), said.substr(0, said.find(L'\x1'))) << WideToUtf8(text);
                if (way.keptBeside) {
                    EXPECT_NE(text.find(DeviceFileName(copy)), std::wstring::npos)
                        << "where the change is: " << WideToUtf8(text);
                }
                EXPECT_EQ(ReadDeviceFile(SogPath()), expected) << "the file stays as it was";
                EXPECT_EQ(D().Find(Browser::kList), nullptr) << "the browser closed";
                // The records shown are the file's, and the program goes on with them.
                CDataFileStore file;
                // A second store reads the file on its own, giving a count to hold the frame's
                // reloaded records against.
                ASSERT_TRUE(file.Load(SogPath(), nullptr));
                ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), file.GetFeatureCount());
                EXPECT_EQ(Frame().m_dataFile.FindFeatureById(2)->vertices.size(), 3u);
                // Lets pending messages and paints run with the reloaded records, so a leftover
                // reference to the old ones would have its chance to show.
                D().Pump();
                DeleteFileW(copy);
            }
        }
    }
}

TEST_F(RecordBrowseTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        StartIn(lang);
        Frame().m_params.m_RecordPar.nUseExtProperty = 1;
        LoadElements(SampleElements());
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        // Each picture is taken after a pump, so that outstanding paints are on the screen. The
        // edit is left by Cancel, which keeps the samples unchanged for the tree picture.
        Browse([&](Browser& b) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("record_list" + suffix, RECT{0, 143, 477, 587}));
            EditRow(b, 1, [&](Edit& e) {
                D().SelectCombo(Edit::kAction, Edit::kModify, &e);
                D().Pump();
                EXPECT_TRUE(MatchesGolden("record_edit" + suffix, RECT{0, 143, 477, 587}));
                D().Click(IDCANCEL, &e);
            });
            D().SelectCombo(Browser::kView, 1, &b);
            b.Tree().Expand(TreeItem(b, 1), TVE_EXPAND);
            D().Pump();
            EXPECT_TRUE(MatchesGolden("record_tree" + suffix, RECT{0, 143, 477, 587}));
        });
    }
}

// P1 has more extended values than there are templates. The dialogs can show only the first, and
// the second must come through the edit unharmed.
TEST_F(RecordBrowseTest, ExtendedPropertyEditedThroughTheExtendedPropertyDialog)
{
    Frame().m_params.m_RecordPar.nUseExtProperty = 1;
    for (const wchar_t* title : {L"颜色"}) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = title;
        Frame().m_project.templates.Add(std::move(t));
    }
    LoadElements(SampleElements());  // P1 holds two values; the one template takes the first
    Browse([&](Browser& b) {
        EditRow(b, 0, [&](Edit& e) {
            EXPECT_TRUE(D().Visible(Edit::kExt, &e));
            EXPECT_EQ(D().Text(Edit::kExt, &e), L"红色");
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            // Handlers nest in the order the dialogs open: the extended property dialog is
            // registered before the button is clicked, and the value dialog before a row is
            // selected in the list.
            D().OnNextDialog(CDataFileRecordCreatePropertyExtDlg::kTemplate, [&](CDialog& x) {
                D().OnNextDialog(CDataFileRecordCreatePropertyExtEditDlg::kTemplate, [&](CDialog& v) {
                    D().SetEditText(CDataFileRecordCreatePropertyExtEditDlg::kValue, L"蓝色", &v);
                    D().Click(IDOK, &v);
                });
                D().SelectListRow(CDataFileRecordCreatePropertyExtDlg::kList, 0, &x);
                D().Click(IDOK, &x);
            });
            D().Click(Edit::kExtButton, &e);
            // The new value is already in the field before the edit dialog is confirmed; it
            // reaches the record with the OK below.
            EXPECT_EQ(D().Text(Edit::kExt, &e), L"蓝色");
            D().SetEditText(Edit::kName, L"界桩1", &e);
            D().Click(IDOK, &e);
        });
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColExt), L"蓝色");
        EXPECT_EQ(b.List().GetItemText(0, Browser::kColName), L"界桩1");
    });
    // Each value is followed by a comma and one more comma ends the list, so the two values give a
    // text ending in ",A,,".
    EXPECT_NE(LogText().find("ExtProperty:" + WideToMb(L"蓝色") + ",A,,\r\n"), std::string::npos)
        << "the value beyond the template count is kept";
    ASSERT_TRUE(Frame().OpenDataFile(Frame().m_project.info.strDataFileName));
    const CFeature* f = Frame().m_dataFile.FindFeatureById(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->attributes.name, L"界桩1");
    EXPECT_EQ(f->attributes.extProperties, (std::vector<std::wstring>{L"蓝色", L"A"}));
}

// A stored antenna height with more decimals than the dialog shows (an
// earlier build wrote them), left as shown while the name changes, stays
// exactly as stored, from the list and from the tree alike: confirming a
// rename never rounds the height, in memory or in the file.
TEST_F(RecordBrowseTest, AHeightLeftAsShownKeepsItsDecimalsFromListAndTree)
{
    std::string bytes = SogText(SampleElements());
    // Writes `value` into field 7 of each row of one element. The id is compared together with its
    // comma, so "1" does not match a row of element 10. The change lies behind `start`, so the
    // search for the row's end still works when the length differs.
    const auto setField7 = [](std::string& all, const std::string& id, const std::string& value) {
        for (size_t start = 0; start < all.size(); start = all.find("\r\n", start) + 2) {
            if (all.compare(start, id.size() + 1, id + ",") == 0) {
                size_t at = start;
                for (int comma = 0; comma < 7; ++comma)
                    at = all.find(',', at) + 1;
                all.replace(at, all.find(',', at) - at, value);
            }
        }
    };
    setField7(bytes, "1", "1.23456");
    setField7(bytes, "2", "-0.00049");
    const std::wstring name = Frame().m_project.info.strDataFileName;
    WriteDeviceFile(kRecordDataFolder + L"\\" + name, bytes);
    ASSERT_TRUE(Frame().OpenDataFile(name));
    // Compared exactly and not within a tolerance: the text in the file and the literal parse to
    // the same double, and the test is about single digits surviving.
    ASSERT_EQ(Frame().m_dataFile.GetFeature(0)->attributes.antennaHeight, 1.23456);
    // Leaves the height field untouched after checking what it shows, which is why the Modify
    // helper, which types a height, is not used.
    const auto rename = [&](Edit& d, const std::wstring& shown, const std::wstring& newName) {
        EXPECT_EQ(D().Text(Edit::kAntHeight, &d), shown);
        D().SelectCombo(Edit::kAction, Edit::kModify, &d);
        D().SetEditText(Edit::kName, newName, &d);
        D().Click(IDOK, &d);
    };
    Browse([&](Browser& b) {
        EditRow(b, 0, [&](Edit& d) { rename(d, L"1.235", L"P1a"); });
        D().SelectCombo(Browser::kView, 1, &b);
        // -0.00049 rounds to zero at three decimals but keeps its sign, so the field shows
        // "-0.000m". Reading that text back would store zero and lose the value.
        EditTreeItem(b, TreeItem(b, 1), [&](Edit& d) { rename(d, L"-0.000m", L"L1a"); });
    });
    EXPECT_EQ(Frame().m_dataFile.GetFeature(0)->attributes.name.Wide(), L"P1a");
    EXPECT_EQ(Frame().m_dataFile.GetFeature(0)->attributes.antennaHeight, 1.23456);
    EXPECT_EQ(Frame().m_dataFile.GetFeature(1)->attributes.name.Wide(), L"L1a");
    EXPECT_EQ(Frame().m_dataFile.GetFeature(1)->attributes.antennaHeight, -0.00049);
    const std::string file = ReadDeviceFile(SogPath());
    // The commas on both sides make the match cover the whole field, so a rounded height or one
    // with extra digits does not pass.
    EXPECT_NE(file.find(",1.23456,"), std::string::npos) << file;
    EXPECT_NE(file.find(",-0.00049,"), std::string::npos) << file;
}
