// Every page the main menu reaches, in the real window and in both languages:
// each menu button's pop-up opens on a tap, closes on Escape, and the next tap
// opens the next one; the same with a tap outside the menu. The pages, their
// menu buttons and how each menu looks are learnt from the program run
// in-process; the real window is driven by X events only and read by its pixels.
#include "RealWindow.h"
#include "tests/ThumbPixels.h"
#include "tests/app/DialogWalk.h"
#include "tests/app/ReceiverBeside.h"

#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "datastore/PropertyTemplate.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "receiver/screens/RealtimeDialogs.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

// A tap outside every menu: the desktop below the frame.
constexpr POINT kOutside{kScreenWidth - 10, kScreenHeight - 10};

// The buttons of `parent` (any depth) a person can tap.
std::vector<CWnd*> TappableButtons(CWnd* parent)
{
    std::vector<CWnd*> buttons;
    for (HWND h : ::GetChildWindows(parent->GetSafeHwnd())) {
        auto* button = dynamic_cast<CButton*>(CWnd::FromHandle(h));
        if (button && button->IsWindowVisible() && button->IsWindowEnabled())
            buttons.push_back(button);
    }
    return buttons;
}

}  // namespace

class EveryPageTest : public RealWindowTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        Start();
        driver_ = std::make_unique<UiTestDriver>();
    }

    // One menu button of a page: where to tap, and the menu it opens.
    struct MenuButton {
        std::string name;
        RECT rect{};
        ShownMenu menu;
    };
    // A page: how a person reaches it from the page before (taps on a button
    // and an item of the menu it opens), and its menu buttons.
    struct Page {
        std::string name;
        std::vector<std::pair<RECT, POINT>> reach;  // button to tap, then the item to tap
        std::vector<const ShownMenu*> reachMenus;
        std::vector<MenuButton> buttons;
    };

    // The menu buttons of the page `reach` brings from a fresh start (shown
    // now): the main menu's, the sub-menu bar's, and those of the page itself
    // that drop a menu. Whether a page's button drops a menu may hang on what
    // the page's other buttons did (a result to save): each is tried on the page
    // as a fresh start shows it, as the real window shows it.
    std::vector<MenuButton> MenuButtonsHere(const std::string& page, const std::function<void()>& reach)
    {
        std::vector<MenuButton> found;
        const auto add = [&](CWnd* button, const std::string& name) {
            if (auto shown = ShowMenuIfAny(button)) {
                RECT r{};
                button->GetWindowRect(&r);
                found.push_back({page + "-" + name, r, std::move(*shown)});
            }
        };
        add(D().Find(IDC_TOP_MENU, Frame().TopView()), "main");
        for (CWnd* button : TappableButtons(Frame().SubMenuView()))
            add(button, "bar" + std::to_string(button->GetDlgCtrlID()));
        const auto page_ = [&] { return Frame().MasterFrame()->FindView(Frame().MasterFrame()->CurrentViewId()); };
        std::vector<int> ids;
        if (CView* view = page_())
            for (CWnd* button : TappableButtons(view))
                ids.push_back(button->GetDlgCtrlID());
        for (const int id : ids) {
            Stop();
            Start();
            reach();
            CWnd* button = page_() ? page_()->GetDlgItem(id) : nullptr;
            if (!button)
                continue;
            // Tried with the menu cancelled; what the other buttons open is cancelled by the driver.
            ScriptedMessageBoxes boxes;
            for (int i = 0; i < 10; ++i)
                boxes.Answer(IDCANCEL);
            const size_t before = D().Menus().size();
            D().OnNextMenu([](const PopupMenuRecord&) -> UINT { return 0; });
            try {
                D().Tap(button);
            } catch (const std::exception&) {
            }
            D().ForgetMenuScripts();
            D().Pump();
            if (D().Menus().size() > before && button->IsWindowVisible() && button->IsWindowEnabled())
                add(button, "page" + std::to_string(id));
        }
        if (!ids.empty()) {
            Stop();
            Start();
            reach();
        }
        return found;
    }

    // Every page the main menu reaches: the page shown after the start, each
    // section, and each page a command of a section's sub-menu bar shows.
    std::vector<Page> LearnPages()
    {
        std::vector<Page> pages;
        std::set<int> seen;
        const auto here = [&] { return Frame().MasterFrame()->CurrentViewId(); };
        pages.push_back({"start" + std::to_string(here()), {}, {}, MenuButtonsHere("start", [] {})});
        mainMenu_ = pages.front().buttons.front().menu;
        const RECT mainButton = RectOf(IDC_TOP_MENU, Frame().TopView());
        for (const PopupMenuItem& section : mainMenu_.record.items) {
            if (section.separator || !section.enabled || section.id == ID_MAIN_EXIT)
                continue;
            const auto reachSection = [&, id = section.id] { ChooseSection(D(), Frame(), id); };
            reachSection();
            const std::string name = "section" + std::to_string(section.id) + "-view" + std::to_string(here());
            Page page{name, {{mainButton, mainMenu_.Item(section.id)}}, {&mainMenu_}, MenuButtonsHere(name, reachSection)};
            seen.insert(here());
            pages.push_back(page);
            // The pages the bar's commands show (each learnt once).
            for (const MenuButton& bar : std::vector<MenuButton>(page.buttons)) {
                if (bar.name.find("-bar") == std::string::npos)
                    continue;
                for (const PopupMenuItem& item : bar.menu.record.items) {
                    const int view = ViewOfCommand(item.id);
                    if (item.separator || !item.enabled || view == 0 || seen.count(view))
                        continue;
                    const auto reachPage = [&, item = item.id] {
                        reachSection();
                        D().ChooseNextMenu(item);
                        D().TapAt(Centre(bar.rect));
                        D().Pump();
                    };
                    reachPage();
                    if (here() != view)
                        continue;
                    seen.insert(view);
                    barMenus_.push_back(std::make_unique<ShownMenu>(bar.menu));
                    const std::string sub = name + "-view" + std::to_string(view);
                    pages.push_back({sub,
                                     {{mainButton, mainMenu_.Item(section.id)}, {bar.rect, bar.menu.Item(item.id)}},
                                     {&mainMenu_, barMenus_.back().get()},
                                     MenuButtonsHere(sub, reachPage)});
                }
            }
        }
        return pages;
    }

    ::testing::AssertionResult WaitForMenu(ProgramInWindow& program, const ShownMenu& menu, bool shows,
                                           const std::string& name)
    {
        Surface shot;
        if (PollFor(kShowSeconds, [&] {
                return program.Capture(shot) &&
                       MenuShowsAt(shot, menu.picture, menu.rect.left, menu.rect.top) == shows;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name << (shows ? ": the tap opened no menu" : ": the menu stayed open") << "; last picture "
               << program.Keep(shot, name) << ", the menu " << program.Keep(menu.picture, name + "-menu") << "\n"
               << program.Errors();
    }

    ShownMenu mainMenu_;
    std::vector<std::unique_ptr<ShownMenu>> barMenus_;
};

TEST_P(EveryPageTest, EveryMenuClosesOnEscapeAndOnATapOutsideAndTheNextTapOpensTheNextOne)
{
    const std::vector<Page> pages = LearnPages();
    ASSERT_GT(pages.size(), 6u) << "the main menu reached too few pages";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/every", kRunForSeconds, GetParam() == LANG_ID_ENGLISH);
    ASSERT_TRUE(program.FindWindowWithAFix());
    size_t menusSeen = 0;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        for (size_t step = 0; step < page.reach.size(); ++step) {
            program.Tap(Centre(page.reach[step].first));
            ASSERT_TRUE(WaitForMenu(program, *page.reachMenus[step], true, page.name + "-reach"));
            program.Tap(page.reach[step].second);
            ASSERT_TRUE(WaitForMenu(program, *page.reachMenus[step], false, page.name + "-reached"));
        }
        for (const bool escape : {true, false})
            for (const MenuButton& button : page.buttons) {
                const std::string name = button.name + (escape ? "-escape" : "-outside");
                program.Tap(Centre(button.rect));
                ASSERT_TRUE(WaitForMenu(program, button.menu, true, name));
                if (escape)
                    program.Key("Escape");
                else
                    program.Tap(kOutside);
                ASSERT_TRUE(WaitForMenu(program, button.menu, false, name));
                ++menusSeen;
            }
    }
    EXPECT_GT(menusSeen, 2 * pages.size());
    std::printf("every page: %zu pages, %zu menus opened and closed\n", pages.size(), menusSeen);
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryPageTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_CHINESE ? std::string("Chinese") : std::string("English");
                         });

// Every list and tree the menus reach, on the pages and in the dialogs (two
// buttons deep), on a device whose records, data files, coordinate library,
// backgrounds, property options and maps fill them past one screen: Home, End,
// Page Up and Page Down reach the first and the last row, and so does a drag of
// the scroll bar's thumb. Held in the pixels the list shows (where its thumb
// stands in the track, which row slot is highlighted), in-process, in both
// languages. The lists the device does not fill are named in the output.
namespace {

constexpr uint32_t kHighlight = 0x000080;  // the selection's colour

// A list on the screen: its vertical bar and the rows beside it, in screen coordinates.
struct ShownList {
    CWnd* wnd = nullptr;
    std::string name;
    RECT bar{};   // the vertical scroll bar, arrows included
    RECT rows{};  // the rows' area left of the bar
};

std::optional<ShownList> ListOnScreen(CWnd* w)
{
    RECT r{};
    w->GetClientRect(&r);
    if (w->GetStyle() & WS_BORDER)
        r = InflatedRect(r, -2, -2);
    std::string kind;
    if (auto* list = dynamic_cast<CListCtrl*>(w)) {
        kind = "list view";
        r.top += list->HeaderHeight();
        if (list->HasHScrollBar())
            r.bottom -= kScrollBarWidth;
    } else if (auto* box = dynamic_cast<CListBox*>(w)) {
        kind = "list box";
        if ((w->GetStyle() & WS_HSCROLL) && box->GetHorizontalExtent() > RectWidth(r) - kScrollBarWidth)
            r.bottom -= kScrollBarWidth;
    } else if (dynamic_cast<CTreeCtrl*>(w)) {
        kind = "tree";
    } else {
        return std::nullopt;
    }
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    w->ClientToScreen(&tl);
    w->ClientToScreen(&br);
    ShownList shown;
    shown.wnd = w;
    shown.name = kind + " " + std::to_string(w->GetDlgCtrlID());
    shown.bar = RECT{br.x - kScrollBarWidth, tl.y, br.x, br.y};
    shown.rows = RECT{tl.x, tl.y, br.x - kScrollBarWidth, br.y};
    return shown;
}

std::optional<std::pair<int, int>> Thumb(const ShownList& l) { return ThumbRows(*ScreenSurface(), l.bar); }

// The rows of the screen where the list shows its highlight.
std::optional<std::pair<int, int>> Highlighted(const ShownList& l)
{
    const Surface& s = *ScreenSurface();
    int top = -1, bottom = -1;
    for (int y = l.rows.top; y < l.rows.bottom; ++y) {
        int n = 0;
        for (int x = l.rows.left; x < l.rows.right; ++x)
            n += (s.At(x, y) & 0xFFFFFF) == kHighlight ? 1 : 0;
        if (n >= 3) {
            if (top < 0)
                top = y;
            bottom = y + 1;
        }
    }
    if (top < 0)
        return std::nullopt;
    return std::make_pair(top, bottom);
}

bool AtTop(const ShownList& l, const std::optional<std::pair<int, int>>& thumb)
{
    return thumb && thumb->first == l.bar.top + kScrollBarWidth;
}
bool AtBottom(const ShownList& l, const std::optional<std::pair<int, int>>& thumb)
{
    return thumb && thumb->second == l.bar.bottom - kScrollBarWidth;
}

// Whether the first (or last) row shows selected: the highlight in the top (or bottom) row slot.
bool FirstRowSelected(const ShownList& l)
{
    const auto h = Highlighted(l);
    return h && h->first - l.rows.top < h->second - h->first;
}
bool LastRowSelected(const ShownList& l)
{
    const auto h = Highlighted(l);
    return h && l.rows.bottom - h->second < h->second - h->first;
}

}  // namespace

class EveryListTest : public DialogWalkTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        Start();
        CMainFrame& f = Frame();
        ASSERT_TRUE(f.NewDataFile(L"day.sog"));
        const std::wstring data = f.m_project.strDataFolder;
        const std::wstring dataFile = data + L"\\" + f.m_project.info.strDataFileName;
        for (int i = 0; i < 30; ++i)
            WriteDeviceFile(data + L"\\day" + std::to_wstring(i + 10) + L".sog", "");
        std::string library;
        for (int i = 0; i < 60; ++i)
            library += "T" + std::to_string(i + 1) + "," + std::to_string(3000000 + 5 * i) + "," +
                       std::to_string(500000 + 3 * i) + ",0,,0,4,\r\n";
        WriteDeviceFile(data + L"\\CorLib.dat", library);
        BackgroundFileList set;
        for (int i = 0; i < 30; ++i) {
            const std::wstring map = L"\\Maps\\plan" + std::to_wstring(i + 10) + L".dxf";
            WriteDeviceFile(map, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
            set.items.push_back({i + 1, map, 8, L"", L"", L""});
        }
        ASSERT_TRUE(WriteBackgroundSetFile(set, f.m_project.strBackgroundSetFile));
        // Folders enough at the device's root for the file dialog's tree.
        for (int i = 0; i < 30; ++i)
            WriteDeviceFile(L"\\Survey" + std::to_wstring(i + 10) + L"\\notes.txt", "notes\r\n");
        PropertyTemplate& options = f.OptionList();
        options.ClearOptions();
        for (int i = 0; i < 40; ++i)
            options.AddOption(L"option " + std::to_wstring(i + 1));
        ASSERT_TRUE(options.ExportOptions(f.OptionListPath()));
        std::string pairs;
        for (int i = 0; i < 40; ++i)
            pairs += "K" + std::to_string(i + 1) + "," + std::to_string(3000 + i) + ".5,500.25,10,30.1530,114.3015,20.5,"
                     "0.012,-0.046,Y,Y,G" + std::to_string(i + 1) + ",\r\n";
        const std::wstring controlPoints = f.m_project.controlLib.m_path;
        Stop();
        WriteDeviceFile(controlPoints, pairs);
        WritePointRecords(dataFile, 60);
        Start();
        WaitForStartRead();
        ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 60);
        ASSERT_EQ(Frame().m_project.controlLib.m_pairs.size(), 40u);
        baseline_ = Snapshot();
    }

    // What a page shows comes while it is up: the receiver's fixes and bytes
    // (the satellites, the terminal) and the correction link's lines (module
    // replies, each with its signal message), given to whichever window
    // registered for them.
    void Feed()
    {
        receiver_.Run(Frame(), 40);
        CDataLink& link = Frame().Link();
        if (const HWND page = link.SecondWindow(); page && ::IsWindow(page))
            for (int i = 0; i < 60; ++i) {
                const std::string line = "VARNO,CSQ," + std::to_string(10 + i % 20) + ",99\r\n";
                ::SendMessageW(page, link.SecondMessage(), reinterpret_cast<WPARAM>(line.data()),
                               static_cast<LPARAM>(line.size()));
            }
        PumpUntilIdle();
    }

    // A dialog's lists, and those it shows in place of them (the record browser's tree).
    void CheckDialog(UiTestDriver& driver, CDialog& d)
    {
        const std::string where = "dialog " + std::to_string(d.GetTemplateId());
        CheckAll(driver, &d, where);
        if (d.GetTemplateId() != CDataFileRecordLookoverDlg::kTemplate)
            return;
        auto* views = dynamic_cast<CComboBox*>(d.GetDlgItem(CDataFileRecordLookoverDlg::kView));
        ASSERT_NE(views, nullptr);
        for (int i = 0; i < views->GetCount(); ++i) {
            driver.SelectCombo(CDataFileRecordLookoverDlg::kView, i, &d);
            CheckAll(driver, &d, where);
        }
    }

    // Checks one list where it shows; adds what it came to to the report.
    void Check(UiTestDriver& driver, CWnd* w, const std::string& where)
    {
        auto l = ListOnScreen(w);
        if (!l || !w->IsWindowVisible() || !w->IsWindowEnabled())
            return;
        const std::string name = where + ", " + l->name;
        if (!checked_.insert(name).second)
            return;
        if (!Thumb(*l)) {
            int count = -1;
            if (auto* list = dynamic_cast<CListCtrl*>(w))
                count = list->GetItemCount();
            else if (auto* box = dynamic_cast<CListBox*>(w))
                count = box->GetCount();
            else if (auto* tree = dynamic_cast<CTreeCtrl*>(w))
                count = static_cast<int>(tree->VisibleRows().size());
            shortLists_.push_back(name + " (" + std::to_string(count) + " rows)");
            return;
        }
        checkedLists_.push_back(name);
        SCOPED_TRACE(name);
        ++lists_;
        const auto key = [&](UINT vk) { driver.Key(vk); };
        // A tap on the first row shown gives the list the keys.
        driver.TapAt(POINT{(l->rows.left + l->rows.right) / 2, l->rows.top + 4});
        const int rows = 400;  // more presses than any list here has pages
        key(VK_END);
        EXPECT_TRUE(AtBottom(*l, Thumb(*l))) << "End: the thumb is not at the end of the track";
        EXPECT_TRUE(LastRowSelected(*l)) << "End: the last row slot is not the highlighted one";
        key(VK_HOME);
        EXPECT_TRUE(AtTop(*l, Thumb(*l))) << "Home: the thumb is not at the top of the track";
        EXPECT_TRUE(FirstRowSelected(*l)) << "Home: the first row slot is not the highlighted one";
        int presses = 0;
        for (; presses < rows && !AtBottom(*l, Thumb(*l)); ++presses)
            key(VK_NEXT);
        EXPECT_TRUE(AtBottom(*l, Thumb(*l)) && LastRowSelected(*l)) << "Page Down did not reach the last row";
        EXPECT_GT(presses, 0);
        for (presses = 0; presses < rows && !(AtTop(*l, Thumb(*l)) && FirstRowSelected(*l)); ++presses)
            key(VK_PRIOR);
        EXPECT_TRUE(AtTop(*l, Thumb(*l)) && FirstRowSelected(*l)) << "Page Up did not reach the first row";
        // The thumb dragged past the end of the track, and back past its start.
        const auto drag = [&](int toY) {
            const auto thumb = Thumb(*l);
            if (!thumb)
                return;
            const POINT from{(l->bar.left + l->bar.right) / 2, (thumb->first + thumb->second) / 2};
            driver.DragAt(from, POINT{from.x, std::clamp(toY, 0, kScreenHeight - 1)});
        };
        drag(l->bar.bottom + 40);
        EXPECT_TRUE(AtBottom(*l, Thumb(*l))) << "a drag of the thumb did not reach the end";
        EXPECT_TRUE(FirstRowSelected(*l) || !Highlighted(*l)) << "the drag moved the selection";
        drag(l->bar.top - 40);
        EXPECT_TRUE(AtTop(*l, Thumb(*l))) << "a drag of the thumb did not reach the start";
        EXPECT_TRUE(FirstRowSelected(*l)) << "back at the start, the first row is the selected one";
    }

    // Every list and tree below `root`.
    void CheckAll(UiTestDriver& driver, CWnd* root, const std::string& where)
    {
        PumpUntilIdle();
        for (HWND h : ::GetChildWindows(root->GetSafeHwnd()))
            if (CWnd* w = CWnd::FromHandle(h))
                Check(driver, w, where);
    }

    std::set<std::string> checked_;
    std::vector<std::string> shortLists_, checkedLists_;
    size_t lists_ = 0;
    ReceiverBeside receiver_;
};

TEST_P(EveryListTest, HomeEndPageKeysAndADragOfTheThumbReachBothEndsOfEveryList)
{
    ForEachDialog([&](UiTestDriver& driver, CDialog& d) { CheckDialog(driver, d); },
                  [](const WalkTrial&, const Outcome&) {},
                  [&](UiTestDriver& driver, CView& page) {
                      Feed();
                      CheckAll(driver, &page, "page " + std::to_string(View()));
                  });
    EXPECT_GE(lists_, 5u) << "too few lists were filled past one screen";
    // Lists left short here, and why: the module job's status list shows the
    // lines of a caster or module answering the job, which this device has none
    // of; the create dialog's form list holds its three forms.
    const std::vector<std::string> shortHere = {
        "dialog " + std::to_string(CConfigRealtimeConfigStateDlg::kTemplate) + ", list box 1112 ",
        "dialog " + std::to_string(CDataFileRecordCreateDlg::kTemplate) + ", list view " +
            std::to_string(CDataFileRecordCreateDlg::kFormList) + " "};
    for (const std::string& s : shortLists_)
        EXPECT_TRUE(std::any_of(shortHere.begin(), shortHere.end(), [&](const std::string& known) {
            return s.rfind(known, 0) == 0;
        })) << s << ": the device did not fill it";
    std::string reached, unfilled;
    for (const std::string& s : checkedLists_)
        reached += "\n  " + s;
    for (const std::string& s : shortLists_)
        unfilled += "\n  " + s;
    std::printf("every list: %zu lists and trees reached both ends:%s\nnot filled past one screen here:%s\n", lists_,
                reached.c_str(), unfilled.c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryListTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_CHINESE ? std::string("Chinese") : std::string("English");
                         });
