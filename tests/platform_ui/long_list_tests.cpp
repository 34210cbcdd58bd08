// Lists longer than their window: Home, End, Page Up and Page Down reach their
// first and last rows, and a drag of the scroll bar's thumb brings either end
// into view, in a list view of 100,000 owner-data rows, a list box, a tree, an
// open drop-down list and a multi-line edit. The thumb is found by its pixels.
#include "UiTestEnv.h"
#include "tests/ThumbPixels.h"

#include "platform/core/MessageQueue.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TreeCtrl.h"

#include <functional>
#include <optional>

namespace {

constexpr int kRows = 100000;

// A window holding one long list of each kind; the list view's rows are made when asked.
class Host : public CWnd {
public:
    CListCtrl list;
    CListBox box;
    CTreeCtrl tree;
    CComboBox combo;
    CEdit notes;
    std::vector<HTREEITEM> treeRows;
    int asked = 0;

protected:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code != LVN_GETDISPINFO)
            return FALSE;
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        ++asked;
        if (info->item.mask & LVIF_TEXT) {
            const std::wstring text = L"Row " + std::to_wstring(info->item.iItem);
            wcsncpy(info->item.pszText, text.c_str(), static_cast<size_t>(info->item.cchTextMax));
        }
        *result = 0;
        return TRUE;
    }
};

// Where the thumb of the vertical bar `bar` (client coordinates of `w`) shows on the screen.
std::optional<std::pair<int, int>> ThumbOnScreen(CWnd& w, RECT bar)
{
    POINT tl{bar.left, bar.top}, br{bar.right, bar.bottom};
    w.ClientToScreen(&tl);
    w.ClientToScreen(&br);
    return ThumbRows(*ScreenSurface(), RECT{tl.x, tl.y, br.x, br.y});
}

class LongListTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 50, 480, 640}, nullptr, 0));
        ASSERT_TRUE(host.list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                                     RECT{0, 0, 240, 200}, &host, 100));
        host.list.InsertColumn(0, L"Name", LVCFMT_LEFT, 180);
        host.list.SetItemCount(kRows);
        ASSERT_TRUE(host.box.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, RECT{240, 0, 480, 200},
                                    &host, 101));
        for (int i = 0; i < 300; ++i)
            host.box.AddString(L"Item " + std::to_wstring(i));
        ASSERT_TRUE(host.tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT,
                                     RECT{0, 210, 240, 410}, &host, 102));
        const HTREEITEM root = host.tree.InsertItem(L"Root");
        host.treeRows.push_back(root);
        for (int i = 0; i < 120; ++i)
            host.treeRows.push_back(host.tree.InsertItem(L"Leaf " + std::to_wstring(i), root));
        host.tree.Expand(root, TVE_EXPAND);
        ASSERT_TRUE(host.combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{240, 210, 480, 234}, &host, 103));
        for (int i = 0; i < 60; ++i)
            host.combo.AddString(L"Choice " + std::to_wstring(i));
        ASSERT_TRUE(host.notes.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                                      RECT{240, 420, 480, 580}, &host, 104));
        std::wstring text;
        for (int i = 0; i < 80; ++i)
            text += L"line " + std::to_wstring(i) + (i < 79 ? L"\r\n" : L"");
        host.notes.SetWindowText(text);
        PumpUntilIdle();
    }

    static RECT ListBar(CWnd& w, bool border = true)
    {
        RECT r{};
        w.GetClientRect(&r);
        if (border)
            r = InflatedRect(r, -2, -2);
        return RECT{r.right - kScrollBarWidth, r.top, r.right, r.bottom};
    }

    // Drags the thumb of `bar` from its middle to screen row `toY` (past the track's ends is allowed).
    void DragThumb(CWnd& w, RECT bar, int toY)
    {
        const auto thumb = ThumbOnScreen(w, bar);
        ASSERT_TRUE(thumb.has_value()) << "no thumb shows";
        POINT at{bar.left + RectWidth(bar) / 2, 0};
        w.ClientToScreen(&at);
        at.y = (thumb->first + thumb->second) / 2;
        ui.DragAt(at, POINT{at.x, toY}, 12);
    }

    Host host;
    UiTestDriver ui;
};

TEST_F(LongListTest, KeysReachTheFirstAndTheLastRowOfEveryList)
{
    // List view: the selection moves, and the view follows it.
    CListCtrl& list = host.list;
    ui.SelectListRow(100, 0);
    const int page = list.GetCountPerPage();
    ui.Key(VK_NEXT);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), page - 1) << "Page Down goes to the bottom row in view";
    ui.Key(VK_NEXT);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2 * (page - 1)) << "then a page further";
    EXPECT_EQ(list.GetTopIndex(), 2 * (page - 1) - page + 1);
    ui.Key(VK_END);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), kRows - 1);
    EXPECT_EQ(list.GetTopIndex(), kRows - page);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    ui.Key(VK_PRIOR);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), kRows - page);
    ui.Key(VK_HOME);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_LT(host.asked, 2000) << "an owner-data list asks only for the rows it shows";

    // List box.
    ui.SelectListBox(101, 5);
    ui.Key(VK_END);
    EXPECT_EQ(host.box.GetCurSel(), 299);
    EXPECT_GT(host.box.GetTopIndex(), 250);
    ui.Key(VK_HOME);
    EXPECT_EQ(host.box.GetCurSel(), 0);
    ui.Key(VK_NEXT);
    EXPECT_GT(host.box.GetCurSel(), 5);

    // Tree: the rows shown.
    ui.SelectTreeItem(102, host.treeRows[3]);
    ui.Key(VK_END);
    EXPECT_EQ(host.tree.GetSelectedItem(), host.treeRows.back());
    ui.Key(VK_HOME);
    EXPECT_EQ(host.tree.GetSelectedItem(), host.treeRows.front());
    ui.Key(VK_NEXT);
    EXPECT_NE(host.tree.GetSelectedItem(), host.treeRows.front());
    ui.Key(VK_PRIOR);
    EXPECT_EQ(host.tree.GetSelectedItem(), host.treeRows.front());

    // An open drop-down list keeps what the keys choose in view.
    ui.Tap(&host.combo);
    ASSERT_TRUE(host.combo.GetDroppedState());
    ui.Key(VK_END);
    EXPECT_EQ(host.combo.GetCurSel(), 59);
    EXPECT_EQ(host.combo.DropTop(), 60 - host.combo.VisibleItems());
    ui.Key(VK_HOME);
    EXPECT_EQ(host.combo.GetCurSel(), 0);
    EXPECT_EQ(host.combo.DropTop(), 0);
}

TEST_F(LongListTest, TheThumbFollowsADragToEitherEndOfEveryList)
{
    struct Bar {
        const char* name;
        CWnd* wnd;
        RECT bar;
        std::function<int()> top;
        int last;  // the top row when the end shows
    };
    const int listLast = kRows - host.list.GetCountPerPage();
    RECT listBar = ListBar(host.list);
    listBar.top += host.list.HeaderHeight();
    const std::vector<Bar> bars = {
        {"list view", &host.list, listBar, [&] { return host.list.GetTopIndex(); }, listLast},
        {"list box", &host.box, ListBar(host.box), [&] { return host.box.GetTopIndex(); }, -1},
        {"tree", &host.tree, ListBar(host.tree), [&] { return host.tree.GetTopIndex(); }, -1},
        {"multi-line edit", &host.notes, ListBar(host.notes), [&] { return host.notes.GetFirstVisibleLine(); }, -1},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.name);
        const int selectedBefore = host.list.GetNextItem(-1, LVNI_SELECTED);
        DragThumb(*b.wnd, b.bar, 639);  // far below the bar: the end
        const int bottomTop = b.top();
        EXPECT_GT(bottomTop, 0);
        if (b.last >= 0) {
            EXPECT_EQ(bottomTop, b.last);
        }
        // The thumb now stands at the bottom of the track, as the pixels show.
        const auto thumb = ThumbOnScreen(*b.wnd, b.bar);
        ASSERT_TRUE(thumb.has_value());
        POINT barBottom{0, b.bar.bottom - RectWidth(b.bar)};
        b.wnd->ClientToScreen(&barBottom);
        EXPECT_EQ(thumb->second, barBottom.y);
        // Back up past the top: the first row.
        DragThumb(*b.wnd, b.bar, 0);
        EXPECT_EQ(b.top(), 0);
        // Halfway down, and the thumb stays there: a drag is not a tap of the track.
        POINT mid{0, (b.bar.top + b.bar.bottom) / 2};
        b.wnd->ClientToScreen(&mid);
        DragThumb(*b.wnd, b.bar, mid.y);
        EXPECT_GT(b.top(), bottomTop / 4);
        EXPECT_LT(b.top(), bottomTop * 3 / 4);
        EXPECT_EQ(host.list.GetNextItem(-1, LVNI_SELECTED), selectedBefore) << "a drag chooses nothing";
        EXPECT_EQ(::GetCapture(), HWND(0)) << "the stylus is let go";
    }

    // An open drop-down list: its thumb drags, the list stays open and nothing is chosen.
    ui.Tap(&host.combo);
    CWnd* drop = host.combo.DropList();
    ASSERT_NE(drop, nullptr);
    RECT dr{};
    drop->GetClientRect(&dr);
    const RECT dropBar{dr.right - 1 - kScrollBarWidth, 1, dr.right - 1, dr.bottom - 1};
    DragThumb(*drop, dropBar, 639);
    EXPECT_EQ(host.combo.DropTop(), 60 - host.combo.VisibleItems());
    EXPECT_TRUE(host.combo.GetDroppedState());
    EXPECT_EQ(host.combo.GetCurSel(), -1);
    ui.TapAt(POINT{10, 630});  // outside the list: it closes unchanged
    EXPECT_FALSE(host.combo.GetDroppedState());
    EXPECT_EQ(host.combo.GetCurSel(), -1);
}

}  // namespace
