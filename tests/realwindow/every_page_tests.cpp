// Every page the main menu reaches, in the real window and in both languages:
// each menu button's pop-up opens on a tap, closes on Escape, and the next tap
// opens the next one; the same with a tap outside the menu. The pages, their
// menu buttons and how each menu looks are learnt from the program run
// in-process; the real window is driven by X events only and read by its pixels.
#include "RealWindow.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"

#include <functional>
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
