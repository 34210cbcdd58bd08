// Notifications reach the parent in the platform's order.
#include "TestDialog.h"
#include "UiTestEnv.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TestDriver.h"

namespace {

using Log = std::vector<std::string>;
// Log lines spell control ids and item states in decimal, so these constants can be joined
// straight into the expected text. The row state keeps its state image number in bits 12 and up:
// image 1, an empty check box, is 4096 and image 2, a ticked one, is 8192.
const std::string kList = std::to_string(IDC_LIST);
const std::string kSel = std::to_string(LVIS_SELECTED | LVIS_FOCUSED);
const std::string kUnchecked = std::to_string(INDEXTOSTATEIMAGEMASK(1));
const std::string kChecked = std::to_string(INDEXTOSTATEIMAGEMASK(2));

// Each test hands Run a list of user or program actions and compares the returned log with the
// exact lines expected, so a missing, extra or reordered notification fails it.
class NotificationTest : public UiTest {
protected:
    // Runs `act` inside the open test dialog and returns what the dialog heard.
    Log Run(const std::function<void(UiTestDriver&, TestDialog&)>& act)
    {
        // Built before DoModal, because the script for IDD_TEST has to be registered by the time
        // the dialog opens.
        UiTestDriver ui;
        TestDialog dialog;
        ui.OnNextDialog(IDD_TEST, [&](CDialog& d) {
            d.GetDlgItem(IDOK)->SetFocus();  // buttons say nothing of their focus
            // Whatever opening the dialog and moving the focus left in the queue is handled here,
            // then dropped by the clear, so the log holds only what `act` causes.
            ui.Pump();
            dialog.log.clear();
            act(ui, dialog);
            // Copied before Escape, so notifications sent while the dialog closes stay out of the
            // result.
            log_ = dialog.log;
            ui.Key(VK_ESCAPE);
        });
        dialog.DoModal();
        return log_;
    }
    // Carries the log out of the callback; it stays empty if the script did not run.
    Log log_;
};

TEST_F(NotificationTest, ListTapSelectsAndFocusesTheRowBeforeTheClickNotification)
{
    const Log log = Run([](UiTestDriver& ui, TestDialog&) {
        ui.SelectListRow(IDC_LIST, 1);
        ui.SelectListRow(IDC_LIST, 3);
    });
    const std::string unchecked = kUnchecked;
    // With 1 for focused and 2 for selected, row 1 goes 4096->4099 in one change. Tapping row 3
    // then strips row 1 in two steps, selection first (4099->4097) and focus next (4097->4096),
    // before row 3 gains both and the click is reported.
    EXPECT_EQ(log, (Log{"LVN_ITEMCHANGED " + kList + " row 1 " + unchecked + "->" + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED | LVIS_FOCUSED),
                        "NM_CLICK " + kList + " row 1 selected focused",
                        "LVN_ITEMCHANGED " + kList + " row 1 " + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED | LVIS_FOCUSED) + "->" + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_FOCUSED),
                        "LVN_ITEMCHANGED " + kList + " row 1 " + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_FOCUSED) + "->" + unchecked,
                        "LVN_ITEMCHANGED " + kList + " row 3 " + unchecked + "->" + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED | LVIS_FOCUSED),
                        "NM_CLICK " + kList + " row 3 selected focused"}));
}

TEST_F(NotificationTest, DoubleTapGivesClickThenDoubleClickAndCheckBoxTapsChangeStateImages)
{
    const Log log = Run([](UiTestDriver& ui, TestDialog& d) {
        ui.DoubleTapListRow(IDC_LIST, 0);
        // Row 0 is now selected and focused, so the tap on its box can change nothing but the
        // state image: 4099->8195.
        d.log.clear();
        RECT box = d.list.GetCheckBoxRect(0);
        ui.TapClient(&d.list, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
        EXPECT_TRUE(d.list.GetCheck(0));
    });
    const UINT sel = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_EQ(log, (Log{"LVN_ITEMCHANGED " + kList + " row 0 " + std::to_string(INDEXTOSTATEIMAGEMASK(1) | sel) + "->" +
                            std::to_string(INDEXTOSTATEIMAGEMASK(2) | sel),
                        "NM_CLICK " + kList + " row 0 selected focused"}));
}

TEST_F(NotificationTest, DoubleTapOnARowEndsWithTheDoubleClick)
{
    const Log log = Run([](UiTestDriver& ui, TestDialog&) { ui.DoubleTapListRow(IDC_LIST, 2); });
    // Stops the test on a wrong count, since the lines below index the log directly.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "NM_CLICK " + kList + " row 2 selected focused");
    EXPECT_EQ(log[2], "NM_DBLCLK " + kList + " row 2 selected focused");
}

TEST_F(NotificationTest, ProgrammaticChangesNotifyOnlyWhereThePlatformDoes)
{
    const Log log = Run([](UiTestDriver& ui, TestDialog& d) {
        ui.Get<CComboBox>(IDC_DATUM)->SetCurSel(1);
        ui.Get<CListBox>(IDC_LISTBOX)->SetCurSel(2);
        ui.Get<CButton>(IDC_CHECK)->SetCheck(BST_UNCHECKED);
        // Selects without focusing, so the log shows 4096->4098 and back; the mask confines both
        // calls to the selected bit.
        d.list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);  // list views do tell
        d.list.SetItemState(4, 0, LVIS_SELECTED);
        d.GetDlgItem(IDC_NAME)->SetWindowText(L"x");  // so do edits
    });
    const std::string unchecked = kUnchecked;
    EXPECT_EQ(log, (Log{"LVN_ITEMCHANGED " + kList + " row 4 " + unchecked + "->" + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED),
                        "LVN_ITEMCHANGED " + kList + " row 4 " + std::to_string(INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED) + "->" + unchecked,
                        "EN_CHANGE " + std::to_string(IDC_NAME)}));
}

TEST_F(NotificationTest, UserChangesOfCombosListsEditsAndButtons)
{
    const std::string datum = std::to_string(IDC_DATUM), port = std::to_string(IDC_PORT);
    const Log log = Run([](UiTestDriver& ui, TestDialog& d) {
        // Puts the combo on item 0 so that the next pick is certain to be a repeat; its own
        // notifications are discarded.
        ui.SelectCombo(IDC_DATUM, 0);
        d.log.clear();
        ui.SelectCombo(IDC_DATUM, 0);  // the same item again: no selection change
        ui.SelectCombo(IDC_DATUM, 1);
        ui.Click(IDC_PORT);  // a tap in the editable field places the caret; no list opens
        ui.Type(L"9");
        ui.SelectListBox(IDC_LISTBOX, 1);
        // A repeat as well: the log holds a single LBN_SELCHANGE for the two picks.
        ui.SelectListBox(IDC_LISTBOX, 1);
        ui.Click(IDC_NAME);
        // Two characters give two EN_CHANGE lines, one for each.
        ui.Type(L"ab");
        // The tap takes the focus from the edit, so EN_KILLFOCUS comes ahead of BN_CLICKED.
        ui.Click(IDC_CHECK);
    });
    const std::string name = std::to_string(IDC_NAME), box = std::to_string(IDC_LISTBOX);
    EXPECT_EQ(log, (Log{"CBN_DROPDOWN " + datum, "CBN_SELENDOK " + datum, "CBN_CLOSEUP " + datum,
                        "CBN_DROPDOWN " + datum, "CBN_SELENDOK " + datum, "CBN_CLOSEUP " + datum, "CBN_SELCHANGE " + datum,
                        "CBN_EDITCHANGE " + port,
                        "LBN_SELCHANGE " + box,
                        "EN_SETFOCUS " + name, "EN_CHANGE " + name, "EN_CHANGE " + name,
                        "EN_KILLFOCUS " + name, "BN_CLICKED " + std::to_string(IDC_CHECK)}));
}

TEST_F(NotificationTest, TreeExpansionNotifiesUntilExpandedOnceAndAgainAfterACollapseReset)
{
    const std::string tree = std::to_string(IDC_TREE);
    const Log log = Run([](UiTestDriver&, TestDialog& d) {
        auto* t = dynamic_cast<CTreeCtrl*>(d.GetDlgItem(IDC_TREE));
        t->Expand(d.treeRoot, TVE_EXPAND);
        t->Expand(d.treeRoot, TVE_COLLAPSE);
        t->Expand(d.treeRoot, TVE_EXPAND);  // expanded once already: quiet
        // Places the selection on the child, so that the collapse below has to move it up to the
        // root.
        t->SelectItem(d.treeChild);
        // The reset flag also removes the children and forgets that the item was expanded once.
        // The collapse itself logs no expansion lines, only the selection change.
        t->Expand(d.treeRoot, TVE_COLLAPSE | TVE_COLLAPSERESET);
        EXPECT_FALSE(t->ItemHasChildren(d.treeRoot));
        EXPECT_EQ(t->GetSelectedItem(), d.treeRoot);
        // The root needs a child again before it can expand.
        t->InsertItem(L"again", d.treeRoot);
        t->Expand(d.treeRoot, TVE_EXPAND);  // notifies again after the reset
    });
    EXPECT_EQ(log, (Log{"TVN_ITEMEXPANDING " + tree, "TVN_ITEMEXPANDED " + tree,  // the first expand only
                        "TVN_SELCHANGING " + tree, "TVN_SELCHANGED " + tree,        // SelectItem
                        "TVN_SELCHANGING " + tree, "TVN_SELCHANGED " + tree,        // moved out of the collapsed item
                        "TVN_ITEMEXPANDING " + tree, "TVN_ITEMEXPANDED " + tree}));
}

} // namespace
