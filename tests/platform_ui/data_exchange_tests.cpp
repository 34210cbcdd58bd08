// Dialog data exchange both ways, and a value that cannot be saved.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"

namespace {

class DataExchangeTest : public UiTest {};

TEST_F(DataExchangeTest, LoadFillsTheControlsAndSaveReadsThemBack)
{
    UiTestDriver ui;
    TestDialog dialog;
    dialog.name = L"北京 1";
    dialog.number = -7;
    dialog.checked = 0;
    dialog.datum = -1;
    dialog.port = L"Bluetooth";  // no item starts with it: the edit part takes the text
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        EXPECT_EQ(ui.Text(IDC_NAME), L"北京 1");
        EXPECT_EQ(ui.Text(IDC_NUMBER), L"-7");
        EXPECT_EQ(ui.Check(IDC_CHECK), BST_UNCHECKED);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_DATUM)->GetCurSel(), -1);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_PORT)->GetCurSel(), -1);
        EXPECT_EQ(ui.Text(IDC_PORT), L"Bluetooth");
        // Change the controls, then save.
        d.GetDlgItem(IDC_NAME)->SetWindowText(L"Rover");
        d.GetDlgItem(IDC_NUMBER)->SetWindowText(L" 123 ");
        ui.Get<CButton>(IDC_CHECK)->SetCheck(BST_CHECKED);
        ui.Get<CComboBox>(IDC_DATUM)->SetCurSel(2);
        ui.Get<CComboBox>(IDC_PORT)->SetCurSel(0);
        EXPECT_TRUE(d.UpdateData(TRUE));
        EXPECT_EQ(dialog.name, L"Rover");
        EXPECT_EQ(dialog.number, 123);
        EXPECT_EQ(dialog.checked, BST_CHECKED);
        EXPECT_EQ(dialog.datum, 2);
        EXPECT_EQ(dialog.port, L"COM1");
        // And load again from changed members.
        dialog.port = L"COM3";
        dialog.datum = 0;
        d.UpdateData(FALSE);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_PORT)->GetCurSel(), 2);
        EXPECT_EQ(ui.Text(IDC_DATUM), ui.Get<CComboBox>(IDC_DATUM)->GetLBText(0));
        d.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
}

// A value loaded into a combo box and saved with nothing chosen comes back as
// it went in, whether it is an item, the start of one (in either case), the
// text of none, or empty; what a person picks is still saved.
TEST_F(DataExchangeTest, AComboBoxGivesBackTheValueItWasGivenWhenNothingWasChosen)
{
    struct Case {
        int id;
        std::wstring value;
        int selected;      // the item the load selects
        std::wstring shown;
    };
    const std::vector<Case> cases = {
        // The editable box shows the value as it is.
        {IDC_PORT, L"COM2", 1, L"COM2"},
        {IDC_PORT, L"COM", -1, L"COM"},
        {IDC_PORT, L"com", -1, L"com"},
        {IDC_PORT, L"com2", -1, L"com2"},
        {IDC_PORT, L"Bluetooth", -1, L"Bluetooth"},
        {IDC_PORT, L"", -1, L""},
        // A drop-down list selects only the item that is the value.
        {IDC_DATUM, L"WGS-84", 2, L"WGS-84"},
        {IDC_DATUM, L"WGS", -1, L""},
        {IDC_DATUM, L"wgs-84", -1, L""},
        {IDC_DATUM, L"Tokyo", -1, L""},
        {IDC_DATUM, L"", -1, L""},
    };
    UseLanguage(LANG_ID_ENGLISH);
    UiTestDriver ui;
    TestDialog dialog;
    ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.value) + " in " + std::to_string(c.id));
            auto* combo = ui.Get<CComboBox>(c.id);
            std::wstring value = c.value;
            CDataExchange load(&d, false);
            DDX_CBString(&load, c.id, value);
            EXPECT_EQ(combo->GetCurSel(), c.selected);
            EXPECT_EQ(combo->GetWindowText(), c.shown);
            CDataExchange save(&d, true);
            DDX_CBString(&save, c.id, value);
            EXPECT_EQ(value, c.value);
        }
        // Indices: one of no item stays as it was on a drop-down list.
        for (const int index : {2, 7, -1}) {
            int value = index;
            CDataExchange load(&d, false), save(&d, true);
            DDX_CBIndex(&load, IDC_DATUM, value);
            DDX_CBIndex(&save, IDC_DATUM, value);
            EXPECT_EQ(value, index);
        }
        // What a person picks is what is saved.
        std::wstring datum = L"Tokyo";
        CDataExchange load(&d, false);
        DDX_CBString(&load, IDC_DATUM, datum);
        ui.SelectCombo(IDC_DATUM, 0);
        CDataExchange save(&d, true);
        DDX_CBString(&save, IDC_DATUM, datum);
        EXPECT_EQ(datum, L"Beijing-54");
        d.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(ui.UnexpectedDialogs().empty());
}

TEST_F(DataExchangeTest, ANumberThatCannotBeSavedKeepsTheDialogOpenWithTheFocusOnIt)
{
    struct Case {
        const wchar_t* text;
        bool accepted;
        int value;
    };
    for (const Case& c : {Case{L"12a", false, 0}, Case{L"", false, 0}, Case{L"99999999999", false, 0},
                          Case{L"-2147483648", true, INT32_MIN}}) {
        UiTestDriver ui;
        if (!c.accepted)
            ui.Boxes().Answer(IDOK);
        TestDialog dialog;
        ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
            d.GetDlgItem(IDC_NUMBER)->ModifyStyle(ES_NUMBER, 0);
            d.GetDlgItem(IDC_NUMBER)->SetWindowText(c.text);
            ui.Click(IDC_CHECK);
            ui.Click(IDOK);
            EXPECT_EQ(d.HasEnded(), c.accepted) << "text " << testing::PrintToString(std::wstring(c.text));
            if (!c.accepted) {
                EXPECT_TRUE(ui.HasFocus(IDC_NUMBER));
                ui.Key(VK_ESCAPE);
            }
        });
        dialog.DoModal();
        ASSERT_EQ(ui.Boxes().Boxes().size(), c.accepted ? 0u : 1u);
        if (!c.accepted)
            EXPECT_EQ(ui.Boxes().Boxes()[0].text, L"请输入一个数。");
        else
            EXPECT_EQ(dialog.number, c.value);
    }
}

} // namespace
