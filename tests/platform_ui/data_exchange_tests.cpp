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
        dialog.port = L"com3";
        dialog.datum = 0;
        d.UpdateData(FALSE);
        EXPECT_EQ(ui.Get<CComboBox>(IDC_PORT)->GetCurSel(), 2);
        EXPECT_EQ(ui.Text(IDC_DATUM), ui.Get<CComboBox>(IDC_DATUM)->GetLBText(0));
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
