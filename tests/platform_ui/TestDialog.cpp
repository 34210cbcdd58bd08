/*
 * Fills the controls with fixed sample data and turns what they report into text lines that a test
 * can compare. OnInitDialog does the filling and ends with an empty log. From then on OnCommand
 * and OnNotify name each code through the two local helpers, and OnHScroll writes its own line.
 * They log first and act or pass the message on afterwards, so the log keeps arrival order. The
 * callbacks onInner and onApp let a test put its own code in the message path.
 */
#include "TestDialog.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/ScrollBar.h"

#include <string>

namespace {

// Common control codes count down from zero as unsigned values, so the cast prints an unlisted one
// as a small negative number: 0xFFFFFFFB becomes "NOTIFY -5".
std::string Code(UINT code)
{
    switch (code) {
    case NM_CLICK:
        return "NM_CLICK";
    case NM_DBLCLK:
        return "NM_DBLCLK";
    case LVN_ITEMCHANGED:
        return "LVN_ITEMCHANGED";
    case TVN_SELCHANGING:
        return "TVN_SELCHANGING";
    case TVN_SELCHANGED:
        return "TVN_SELCHANGED";
    case TVN_ITEMEXPANDING:
        return "TVN_ITEMEXPANDING";
    case TVN_ITEMEXPANDED:
        return "TVN_ITEMEXPANDED";
    case DTN_DATETIMECHANGE:
        return "DTN_DATETIMECHANGE";
    default:
        return "NOTIFY " + std::to_string(static_cast<int>(code));
    }
}

// The id is looked at before the code because control classes reuse the same numbers: code 1 is
// CBN_SELCHANGE from a combo box but LBN_SELCHANGE from a list box. A new combo, edit or list box
// needs its id added here, or its codes fall to the default branch.
std::string CommandName(WORD id, WORD code)
{
    switch (id) {
    case IDC_DATUM:
    case IDC_PORT:
        switch (code) {
        case CBN_SELCHANGE:
            return "CBN_SELCHANGE";
        case CBN_DROPDOWN:
            return "CBN_DROPDOWN";
        case CBN_CLOSEUP:
            return "CBN_CLOSEUP";
        case CBN_SELENDOK:
            return "CBN_SELENDOK";
        case CBN_EDITCHANGE:
            return "CBN_EDITCHANGE";
        }
        break;
    case IDC_NAME:
    case IDC_PASSWORD:
    case IDC_NUMBER:
    case IDC_NOTES:
    case IDC_READONLY:
        switch (code) {
        case EN_CHANGE:
            return "EN_CHANGE";
        case EN_SETFOCUS:
            return "EN_SETFOCUS";
        case EN_KILLFOCUS:
            return "EN_KILLFOCUS";
        }
        break;
    case IDC_LISTBOX:
        if (code == LBN_SELCHANGE)
            return "LBN_SELCHANGE";
        if (code == LBN_DBLCLK)
            return "LBN_DBLCLK";
        break;
    default:
        // BN_CLICKED is 0, so a command with code 0 from an id not listed above is logged as a
        // click.
        if (code == BN_CLICKED)
            return "BN_CLICKED";
    }
    return "COMMAND " + std::to_string(code);
}

} // namespace

void SwatchButton::DrawItem(DRAWITEMSTRUCT* dis)
{
    ++draws;
    lastState = dis->itemState;
    DC* dc = DcFromHandle(dis->hDC);
    dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(0, 96, 0) : RGB(0, 160, 0));
    RECT r = dis->rcItem;
    // Without this the text would be drawn on a box of the background colour instead of on the
    // green fill.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    const std::wstring text = GetWindowText();
    dc->DrawText(text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// One list serves both directions; dx says whether values go to the controls or come back.
void TestDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LIST, list);
    DDX_Control(dx, IDC_OWNER, swatch);
    DDX_Text(dx, IDC_NAME, name);
    DDX_Text(dx, IDC_NUMBER, number);
    DDX_Check(dx, IDC_CHECK, checked);
    DDX_CBIndex(dx, IDC_DATUM, datum);
    DDX_CBString(dx, IDC_PORT, port);
}

BOOL TestDialog::OnInitDialog()
{
    // Must come first: list is used on the next line and gets its control through DoDataExchange.
    CDialog::OnInitDialog();
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, L"Pt", LVCFMT_LEFT, 60);
    list.InsertColumn(1, L"N", LVCFMT_RIGHT, 80);
    for (int i = 0; i < 5; ++i) {
        // The second column goes to the row InsertItem returns. For i = 2 the row reads "P3" and
        // "3050.500".
        const int row = list.InsertItem(i, L"P" + std::to_wstring(i + 1));
        list.SetItemText(row, 1, std::to_wstring(3000 + i * 25) + L".500");
    }
    auto* box = dynamic_cast<CListBox*>(GetDlgItem(IDC_LISTBOX));
    for (const wchar_t* t : {L"$GPGGA", L"$GPRMC", L"$GPGSA", L"$GPGSV", L"$GPZDA"})
        box->AddString(t);
    auto* tree = dynamic_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    // The two handles are kept so that a test can expand the root and select its child without
    // searching the tree.
    treeRoot = tree->InsertItem(L"\\");
    treeChild = tree->InsertItem(L"Storage Card", treeRoot);
    tree->InsertItem(L"Data", treeChild);
    tree->InsertItem(L"Windows", treeRoot);
    auto* progress = dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
    progress->SetRange32(0, 100);
    progress->SetPos(40);
    // A fixed moment instead of the current time keeps the date text and the golden pictures the
    // same on each run.
    auto* date = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(IDC_DATE));
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 9;
    st.wMinute = 26;
    st.wSecond = 53;
    date->SetTime(&st);
    auto* scroll = dynamic_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    // The range is set before the position, so that 3 lies inside it with room to step either way.
    scroll->SetScrollRange(0, 10);
    scroll->SetScrollPos(3);
    if (auto* a = dynamic_cast<CButton*>(GetDlgItem(IDC_RADIO_A)))
        a->SetCheck(BST_CHECKED);
    // Filling the controls can itself send notifications; dropping them makes the log start with
    // what the test does.
    log.clear();
    // TRUE leaves the initial focus to the dialog code; FALSE would mean that it was set here.
    return TRUE;
}

BOOL TestDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A selection change in control 1030 arrives as 0x00010406: the low word 0x0406 is the id, the
    // high word 1 the code.
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    log.push_back(CommandName(id, code) + " " + std::to_string(id));
    // Returning TRUE keeps this click from the base class. DoModal returns only when the inner
    // dialog has ended, so the click is logged before anything that happens in it.
    if (id == IDC_INNER && code == BN_CLICKED) {
        if (onInner)
            onInner();
        else {
            InnerDialog inner(this);
            inner.DoModal();
        }
        return TRUE;
    }
    if (id == IDC_SCROLL)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL TestDialog::OnNotify(WPARAM, LPARAM lParam, LRESULT*)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Custom draw comes with painting, so logging it would make the entries depend on how often
    // the list is redrawn.
    if (hdr->code == NM_CUSTOMDRAW || hdr->code == LVN_DELETEITEM || hdr->code == LVN_DELETEALLITEMS)
        return FALSE;
    std::string entry = Code(hdr->code) + " " + std::to_string(hdr->idFrom);
    if (hdr->code == LVN_ITEMCHANGED) {
        // The header is the first member of the larger structure, and the code tells which
        // structure it is. Selecting and focusing row 2 adds " row 2 0->3".
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        entry += " row " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + "->" +
                 std::to_string(nm->uNewState);
    } else if (hdr->idFrom == static_cast<uintptr_t>(IDC_LIST) && (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)) {
        // The id is checked as well because other controls send NM_CLICK too, without a row in
        // their data.
        const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        entry += " row " + std::to_string(nm->iItem);
        // The tapped row is already selected and the list has the focus.
        entry += list.GetItemState(nm->iItem, LVIS_SELECTED) ? " selected" : " unselected";
        entry += ::GetFocus() == list.GetSafeHwnd() ? " focused" : " unfocused";
    }
    log.push_back(entry);
    return FALSE;
}

void TestDialog::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // The position is logged before the bar moves: a tap on the right arrow at 3 logs "code 1 pos
    // 3", and the closing code 8 then reports 4.
    log.push_back("WM_HSCROLL " + std::to_string(scrollBar ? scrollBar->GetDlgCtrlID() : 0) + " code " +
                  std::to_string(code) + " pos " + std::to_string(pos));
    // The owner moves the bar, as on the device.
    if (auto* bar = dynamic_cast<CScrollBar*>(scrollBar); bar && code == SB_LINEDOWN)
        bar->SetScrollPos(bar->GetScrollPos() + 1);
}

void TestDialog::OnActivate(UINT state, CWnd*, BOOL)
{
    // Activation by click and by other means both count as "active". OnInitDialog does not clear
    // this list.
    activations.push_back(state == WA_INACTIVE ? "inactive" : "active");
}

bool TestDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result)
{
    // Takes WM_APP to WM_APP + 15. Without a callback the message counts as unhandled and result
    // stays untouched.
    if (msg >= WM_APP && msg < WM_APP + 16 && onApp) {
        result = onApp(wParam);
        return true;
    }
    return false;
}
