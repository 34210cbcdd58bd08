// The control-test dialog driven headlessly through taps and keys, in both
// languages, with its golden screenshots.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Static.h"
#include "platform/ui/TestDriver.h"

namespace {

struct LanguageCase {
    LANGID lang;
    const char* golden;
    const wchar_t* caption;
    const wchar_t* ok;
    const wchar_t* firstDatum;
    const wchar_t* date;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << (c.lang == LANG_ID_CHINESE ? "Chinese" : "English"); }

class TestDialogLanguages : public UiTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(TestDialogLanguages, EveryControlShowsItsTemplateAndAnswersTheStylus)
{
    const LanguageCase& c = GetParam();
    UseLanguage(c.lang);
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), c.caption);
        EXPECT_EQ(ui.Text(IDOK), c.ok);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_DATUM)->GetLBText(0), c.firstDatum);
        EXPECT_EQ(ui.Get<CDateTimeCtrl>(IDC_DATE)->DateText(), c.date);
        // Loaded by data exchange.
        EXPECT_EQ(ui.Text(IDC_NAME), L"Base");
        EXPECT_EQ(ui.Text(IDC_NUMBER), L"42");
        EXPECT_EQ(ui.Check(IDC_CHECK), BST_CHECKED);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_PORT)->GetCurSel(), 1);  // the item with the text
        // The first tab stop has the focus.
        EXPECT_TRUE(ui.HasFocus(IDC_NAME));
        d.MoveWindow(0, 143, 477, 444);
        ui.Pump();
        EXPECT_TRUE(MatchesGolden(c.golden, RECT{0, 143, 477, 143 + 444}));

        // Drive every kind of control as a person would.
        ui.SetEditText(IDC_NAME, L"Rover 7");
        ui.SetEditText(IDC_PASSWORD, L"secret");
        ui.Click(IDC_NUMBER);
        ui.Type(L"1x2");  // a digits-only box drops the letter
        ui.Click(IDC_CHECK);
        ui.Click(IDC_RADIO_B);
        ui.SelectCombo(IDC_DATUM, 3);
        // The editable box's arrow opens its list; a tap outside closes it unchanged.
        auto* port = ui.Get<CComboBox>(IDC_PORT);
        const RECT arrow = port->ButtonRect();
        ui.TapClient(port, POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2});
        EXPECT_TRUE(port->GetDroppedState());
        ui.TapAt(POINT{470, 630});
        EXPECT_FALSE(port->GetDroppedState());
        ui.SelectListBox(IDC_LISTBOX, 3);
        ui.SelectListRow(IDC_LIST, 2);
        ui.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
    EXPECT_EQ(dialog.name, L"Rover 7");
    EXPECT_EQ(dialog.number, 4212);
    EXPECT_EQ(dialog.checked, 0);
    EXPECT_EQ(dialog.datum, 3);
    EXPECT_EQ(dialog.port, L"COM2");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TestDialogLanguages,
                         ::testing::Values(LanguageCase{LANG_ID_CHINESE, "test_dialog_zh.png", L"控件测试", L"确定",
                                                        L"北京54", L"2026-03-14"},
                                           LanguageCase{LANG_ID_ENGLISH, "test_dialog_en.png", L"Control test", L"OK",
                                                        L"Beijing-54", L"3/14/2026"}),
                         [](const auto& info) { return info.param.lang == LANG_ID_CHINESE ? "Chinese" : "English"; });

class DialogTest : public UiTest {};

TEST_F(DialogTest, ControlsKeepTheirStateAfterTheStylusDrivesThem)
{
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
        ui.SetEditText(IDC_PASSWORD, L"abc");
        ui.Click(IDC_RADIO_B);
        EXPECT_EQ(ui.Check(IDC_RADIO_B), BST_CHECKED);
        EXPECT_EQ(ui.Check(IDC_RADIO_A), BST_UNCHECKED);  // one of the group
        ui.SelectListBox(IDC_LISTBOX, 4);
        EXPECT_EQ(ui.Get<CListBox>(IDC_LISTBOX)->GetCurSel(), 4);
        ui.SelectListRow(IDC_LIST, 1);
        EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 1);
        // Read-only text cannot be typed over.
        const std::wstring readOnly = ui.Text(IDC_READONLY);
        ui.Click(IDC_READONLY);
        ui.Type(L"x");
        ui.Key(VK_BACK);
        EXPECT_EQ(ui.Text(IDC_READONLY), readOnly);
        // Multi-line text takes Enter as a new line.
        ui.Click(IDC_NOTES);
        ui.Type(L"a");
        ui.Key(VK_RETURN);
        ui.Type(L"b");
        EXPECT_EQ(ui.Text(IDC_NOTES), L"a\r\nb");
        EXPECT_EQ(ui.Get<CEdit>(IDC_NOTES)->GetLineCount(), 2);
        // The date steps by a day and keeps the time of day.
        ui.Click(IDC_DATE);
        ui.Key(VK_UP);
        SYSTEMTIME st;
        ui.Get<CDateTimeCtrl>(IDC_DATE)->GetTime(&st);
        EXPECT_EQ(st.wDay, 15);
        EXPECT_EQ(st.wHour, 9);
        EXPECT_EQ(st.wSecond, 53);
        // The tree opens under its button.
        auto* tree = ui.Get<CTreeCtrl>(IDC_TREE);
        RECT b = tree->GetButtonRect(dialog.treeRoot);
        ui.TapClient(tree, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        EXPECT_TRUE(tree->GetItemState(dialog.treeRoot, TVIS_EXPANDED));
        ui.SelectTreeItem(IDC_TREE, dialog.treeChild);
        EXPECT_EQ(tree->GetSelectedItem(), dialog.treeChild);
        ui.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
}

TEST_F(DialogTest, PasswordBoxShowsStarsAndTheOwnerDrawnButtonDrawsItsPressedState)
{
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
        ui.SetEditText(IDC_PASSWORD, L"pw");
        EXPECT_EQ(ui.Text(IDC_PASSWORD), L"pw");
        // The swatch is drawn by its own DrawItem (reflected from the dialog).
        EXPECT_GT(dialog.swatch.draws, 0);
        RECT r{};
        dialog.swatch.GetWindowRect(&r);
        EXPECT_EQ(ScreenPixel(r.left + 2, r.top + 2), PixelFromColor(RGB(0, 160, 0)));
        InjectStylusDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ui.Pump();
        EXPECT_TRUE(dialog.swatch.lastState & ODS_SELECTED);
        EXPECT_EQ(ScreenPixel(r.left + 2, r.top + 2), PixelFromColor(RGB(0, 96, 0)));
        InjectStylusUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ui.Pump();
        EXPECT_FALSE(dialog.swatch.lastState & ODS_SELECTED);
        EXPECT_EQ(dialog.log.back(), "BN_CLICKED " + std::to_string(IDC_OWNER));
        // The static bitmap shows resource 143.
        auto* picture = ui.Get<CStatic>(IDC_PICTURE);
        ASSERT_NE(picture->GetBitmap(), 0u);
        picture->GetWindowRect(&r);
        EXPECT_EQ(ScreenPixel(r.left + 7, r.top + 1), 0x000080u);
        ui.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, LongTextsScrollInMultiLineEditsAndWideListBoxes)
{
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        auto* notes = ui.Get<CEdit>(IDC_NOTES);
        std::wstring text;
        for (int i = 0; i < 10; ++i)
            text += L"line " + std::to_wstring(i) + (i < 9 ? L"\r\n" : L"");
        notes->SetWindowText(text);
        ui.Pump();
        EXPECT_EQ(notes->GetFirstVisibleLine(), 0);
        RECT r{};
        notes->GetClientRect(&r);
        ui.TapClient(notes, POINT{r.right - 6, r.bottom - 6});  // the scroll bar's down arrow
        ui.TapClient(notes, POINT{r.right - 6, r.bottom - 6});
        EXPECT_EQ(notes->GetFirstVisibleLine(), 2);
        ui.TapClient(notes, POINT{10, 4});  // the first shown line takes the caret; the view stays
        EXPECT_EQ(notes->GetFirstVisibleLine(), 2);
        ui.Type(L"!");
        EXPECT_NE(notes->GetWindowText().find(L"line 2!"), std::wstring::npos);
        ui.Key(VK_END);
        ui.Type(L"?");  // typing at the end scrolls there
        EXPECT_EQ(notes->GetWindowText().back(), L'?');
        EXPECT_GT(notes->GetFirstVisibleLine(), 2);

        // Columns wider than the list view scroll across, check boxes with them.
        dialog.list.InsertColumn(2, L"E", LVCFMT_RIGHT, 200);
        dialog.list.InsertColumn(3, L"H", LVCFMT_RIGHT, 200);
        ui.Pump();
        RECT lr{};
        dialog.list.GetClientRect(&lr);
        ui.TapClient(&dialog.list, POINT{lr.right - 30, lr.bottom - 6});  // the bottom bar, right of its thumb
        EXPECT_GT(dialog.list.GetScrollOffset(), 0);
        EXPECT_LT(dialog.list.GetCheckBoxRect(0).right, 0);  // scrolled out with the first column
        ui.SelectListRow(IDC_LIST, 0);
        EXPECT_EQ(dialog.list.GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_FALSE(dialog.list.GetCheck(0));

        // A tree taller than itself scrolls by its bar; a tap there selects nothing.
        auto* tree = ui.Get<CTreeCtrl>(IDC_TREE);
        for (int i = 0; i < 8; ++i)
            tree->InsertItem(L"Folder " + std::to_wstring(i), dialog.treeRoot);
        tree->Expand(dialog.treeRoot, TVE_EXPAND);
        ui.Pump();
        RECT tr{};
        tree->GetClientRect(&tr);
        const HTREEITEM selectedBefore = tree->GetSelectedItem();
        ui.TapClient(tree, POINT{tr.right - 6, tr.bottom - 6});
        EXPECT_EQ(tree->GetTopIndex(), 1);
        EXPECT_EQ(tree->GetSelectedItem(), selectedBefore);

        CListBox wide;
        ASSERT_TRUE(wide.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY,
                                RECT{10, 300, 210, 380}, &d, 3000));
        wide.AddString(std::wstring(120, L'W'));
        wide.SetHorizontalExtent(2000);
        ui.Pump();
        RECT w{};
        wide.GetClientRect(&w);
        ui.TapClient(&wide, POINT{w.right - 8, w.bottom - 6});  // right arrow of the bottom bar
        EXPECT_GT(wide.GetScrollOffset(), 0);
        EXPECT_EQ(wide.GetCurSel(), -1);  // scrolling is not a choice
        ui.Key(VK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(DialogTest, ScrollBarTapsAskTheOwnerWhoMovesIt)
{
    UiTestDriver ui;
    TestDialog dialog;
    std::vector<std::string> heard;
    ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
        auto* bar = ui.Get<CScrollBar>(IDC_SCROLL);
        RECT r{};
        bar->GetClientRect(&r);
        dialog.log.clear();
        ui.TapClient(bar, POINT{r.right - 3, r.bottom / 2});  // the right arrow
        ui.TapClient(bar, POINT{3, r.bottom / 2});            // the left arrow: the owner ignores it
        EXPECT_EQ(bar->GetScrollPos(), 4);
        heard = dialog.log;
        ui.Key(VK_ESCAPE);
    });
    dialog.DoModal();
    const std::string id = std::to_string(IDC_SCROLL);
    EXPECT_EQ(heard, (std::vector<std::string>{"WM_HSCROLL " + id + " code 1 pos 3", "WM_HSCROLL " + id + " code 8 pos 4",
                                                    "WM_HSCROLL " + id + " code 0 pos 4", "WM_HSCROLL " + id + " code 8 pos 4"}));
}

TEST_F(DialogTest, ProgressStaysInItsRangeAndSteppingPastTheEndWraps)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 20}, &host, 1));
    progress.SetRange32(0, 100);
    struct Step {
        int set;
        int expected;
    };
    for (const Step& s : {Step{-5, 0}, Step{50, 50}, Step{150, 100}})
        EXPECT_EQ((progress.SetPos(s.set), progress.GetPos()), s.expected) << s.set;
    progress.SetPos(95);
    progress.SetStep(10);
    EXPECT_EQ(progress.StepIt(), 95);
    EXPECT_EQ(progress.GetPos(), 5);
    PumpUntilIdle();
    RECT w{};
    progress.GetWindowRect(&w);
    // 5 % of the inner 96 pixels: the bar covers four of them.
    EXPECT_EQ(ScreenPixel(w.left + 2 + 3, w.top + 5), PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_NE(ScreenPixel(w.left + 2 + 5, w.top + 5), PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(DialogTest, ModelessDialogShowsBesideItsOwnerAndHidesOnCancel)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, 0));
    InnerDialog modeless(&owner);
    ASSERT_TRUE(modeless.Create(IDD_INNER, &owner));
    EXPECT_FALSE(modeless.IsWindowVisible());  // the caller shows it
    modeless.ShowWindow(SW_SHOW);
    UiTestDriver ui;
    ui.Pump();
    EXPECT_FALSE(modeless.IsModal());
    EXPECT_TRUE(owner.IsWindowEnabled());  // a modeless dialog leaves its owner alone
    ui.SetEditText(IDC_INNER_NOTE, L"x1", &modeless);
    EXPECT_EQ(ui.Text(IDC_INNER_NOTE, &modeless), L"x1");
    ui.Key(VK_ESCAPE);
    EXPECT_TRUE(modeless.HasEnded());
    EXPECT_FALSE(modeless.IsWindowVisible());
    EXPECT_TRUE(::IsWindow(modeless.GetSafeHwnd()));  // hidden, not destroyed
    modeless.DestroyWindow();
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
}

TEST_F(DialogTest, ADialogLeavesNoDrawingObjectsBehind)
{
    UiTestDriver ui;
    {
        TestDialog warmUp;  // the first run makes the shared objects that live until exit
        ui.OnNextDialog(IDD_TEST, [&](CDialog&) { ui.Key(VK_ESCAPE); });
        warmUp.DoModal();
    }
    const GdiObjectCounts before = GetGdiObjectCounts();
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
        ui.SelectCombo(IDC_DATUM, 1);
        ui.SelectListRow(IDC_LIST, 2);
        ui.Key(VK_ESCAPE);
    });
    dialog.DoModal();
    ui.Pump();
    const GdiObjectCounts after = GetGdiObjectCounts();
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.pens, before.pens);
    EXPECT_EQ(after.fonts, before.fonts);
    EXPECT_EQ(after.dcs, before.dcs);
}

// Keys as the handheld's keyboard gives them: Backspace, Delete and the arrows
// edit at the caret, in an edit box and in an editable combo box alike; a tap
// in the combo's field places the caret and opens no list; Tab moves on and
// types nothing; Escape closes an open list and leaves the dialog; Enter ends
// the dialog and types nothing.
TEST_F(DialogTest, KeysEditAtTheCaretInEditsAndEditableCombos)
{
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
        ui.SetEditText(IDC_NAME, L"Rover 7");
        for (UINT vk : {VK_LEFT, VK_LEFT, VK_BACK})
            ui.Key(vk);
        ui.Type(L"x");
        EXPECT_EQ(ui.Text(IDC_NAME), L"Rovex 7");
        ui.Key(VK_TAB);
        EXPECT_FALSE(ui.HasFocus(IDC_NAME));
        EXPECT_EQ(ui.Text(IDC_NAME), L"Rovex 7");

        auto* port = ui.Get<CComboBox>(IDC_PORT);
        EXPECT_EQ(ui.Text(IDC_PORT), L"COM2");
        ui.Click(IDC_PORT);
        EXPECT_FALSE(port->GetDroppedState());
        EXPECT_TRUE(ui.HasFocus(IDC_PORT));
        ui.Key(VK_END);
        ui.Key(VK_BACK);
        ui.Type(L"5");
        EXPECT_EQ(ui.Text(IDC_PORT), L"COM5");
        ui.Key(VK_HOME);
        ui.Key(VK_DELETE);
        ui.Key(VK_RIGHT);
        ui.Type(L"-");
        EXPECT_EQ(ui.Text(IDC_PORT), L"O-M5");
        // A tap on the field's text puts the caret there (before "M5").
        dialog.log.clear();
        RECT field{};
        port->GetClientRect(&field);
        CClientDC dc(port);
        dc->SelectObject(port->GetFont());
        SIZE before{};
        dc->GetTextExtentPoint32(L"O-", 2, &before);
        ui.TapClient(port, POINT{4 + before.cx, (field.top + field.bottom) / 2});
        ui.Key(VK_BACK);
        EXPECT_EQ(ui.Text(IDC_PORT), L"OM5");
        EXPECT_EQ(dialog.log, (std::vector<std::string>{"CBN_EDITCHANGE " + std::to_string(IDC_PORT)}));
        EXPECT_FALSE(port->GetDroppedState());

        ui.SelectCombo(IDC_DATUM, 1);
        const RECT arrow = port->ButtonRect();
        ui.TapClient(port, POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2});
        EXPECT_TRUE(port->GetDroppedState());
        ui.Key(VK_ESCAPE);
        EXPECT_FALSE(port->GetDroppedState());
        ui.Click(IDC_NAME);
        ui.Key(VK_RETURN);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, L"Rovex 7");
    EXPECT_EQ(dialog.port, L"OM5");
    EXPECT_EQ(dialog.datum, 1);
}

// What the driver refuses, as a person could not do it: a hidden, a disabled or
// a covered control, a control of the window under a modal dialog; a failure in
// a nested dialog's handler cancels that dialog and comes back from the tap
// that opened it.
TEST_F(DialogTest, TheDriverTapsOnlyWhatAPersonCanReach)
{
    auto refusal = [](const std::function<void()>& action) -> std::string {
        try {
            action();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    struct Owner : CWnd {
        std::vector<UINT> commands;
        BOOL OnCommand(WPARAM wParam, LPARAM) override
        {
            commands.push_back(LOWORD(wParam));
            return TRUE;
        }
    } owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 560, 480, 640}, nullptr, 0));
    CButton ownerButton;
    ASSERT_TRUE(ownerButton.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 100, 50}, &owner, 77));
    SetActiveWindowObject(&owner);
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        d.GetDlgItem(IDC_CHECK)->ShowWindow(SW_HIDE);
        EXPECT_NE(refusal([&] { ui.Click(IDC_CHECK); }).find("is hidden"), std::string::npos);
        d.GetDlgItem(IDC_RADIO_A)->EnableWindow(FALSE);
        EXPECT_NE(refusal([&] { ui.Click(IDC_RADIO_A); }).find("is disabled"), std::string::npos);
        RECT name{};
        d.GetDlgItem(IDC_NAME)->GetWindowRect(&name);
        CWnd cover;
        EXPECT_TRUE(cover.CreateEx(0, L"Cover", L"", WS_POPUP | WS_VISIBLE, name, nullptr, 0));
        EXPECT_NE(refusal([&] { ui.Click(IDC_NAME); }).find("is covered"), std::string::npos);
        cover.DestroyWindow();
        EXPECT_EQ(refusal([&] { ui.Click(IDC_NAME); }), "");
        EXPECT_NE(refusal([&] { ui.Tap(&ownerButton); }).find("takes no taps"), std::string::npos);
        ui.OnNextDialog(IDD_INNER, [&](CDialog&) { ui.Click(4242); });
        const std::string inner = refusal([&] { ui.Click(IDC_INNER); });
        EXPECT_NE(inner.find("in dialog " + std::to_string(IDD_INNER) + ": no control with id 4242"), std::string::npos)
            << inner;
        EXPECT_EQ(ui.ShownDialogs(), (std::vector<UINT>{IDD_TEST, IDD_INNER}));
        ui.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(ui.UnusedDialogScripts(), 0u);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonUnlessAPushButtonHasTheFocusAndADisabledOneDoesNothing)
{
    UiTestDriver ui;
    {
        TestDialog dialog;
        ui.OnNextDialog(IDD_TEST, [&](CDialog&) {
            ui.Click(IDC_NAME);
            ui.Key(VK_RETURN);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    {
        TestDialog dialog;
        ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
            d.GetDlgItem(IDCANCEL)->SetFocus();
            ui.Key(VK_RETURN);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    {
        TestDialog dialog;
        ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
            d.GetDlgItem(IDOK)->EnableWindow(FALSE);
            ui.Click(IDC_NAME);
            ui.Key(VK_RETURN);
            EXPECT_FALSE(d.HasEnded());
            ui.Key(VK_ESCAPE);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

} // namespace
