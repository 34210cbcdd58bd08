// Every command a person can reach from the status line's main menu and the
// sub-menu bar, chosen the way a person chooses it (a tap on the button, a tap on
// the item), in both languages and in two states of the program: each enabled
// item must be answered by the frame and show something (a screen, a dialog, a
// message, a menu) or change what its item shows; each greyed item must be greyed
// for the reason the command table gives.
#include "AppTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"

#include "receiver/SerialPortMap.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

// Commands of the Data, Option and map-option menus, as the resources number them.
constexpr UINT kDataSave = 33055;
constexpr UINT kConnectGps = 32844, kDisconnectGps = 32845, kResetGps = 32846, kOmnistar = 32847;
constexpr UINT kShowFiltered = 32885, kShowUnfiltered = 32886;
constexpr UINT kPreviousTarget = 33033, kNextTarget = 33034;

constexpr LANGID kLanguages[] = {LANG_ID_CHINESE, LANG_ID_ENGLISH};

constexpr int kSubButtons[] = {IDC_SUB_STATUS, IDC_SUB_SETUP,      IDC_SUB_PROJECT, IDC_SUB_MAP,
                               IDC_SUB_NAV,    IDC_SUB_COLLECT,    IDC_SUB_UPDATE,  IDC_SUB_MAP_OPTION,
                               IDC_SUB_LAYER,  IDC_SUB_TOOL};

// What one pass over the menus found for one item.
struct ItemSeen {
    UINT id = 0;
    std::wstring text;
    bool enabled = false;
    std::string effect;  // empty when an enabled item did nothing a person could see
};

class MenuWalkTest : public AppTest, public ::testing::WithParamInterface<LANGID> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(GetParam());
        boxes_->Answer(IDOK);  // the expansion port's restart note
        Start();
        ASSERT_TRUE(Frame().NewDataFile(L"walk"));
        // One stored point, so that the map has an extent to zoom to.
        ASSERT_TRUE(StorePointRecord(Frame(), L"P1", 4429000, 500200));
        // One stakeout point in the library, so that the navigation picture has a target to zoom to.
        WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", "T1,4429050,500250,0,,0,4,\r\n");
        // The receiver port opens on a pseudo-terminal that nothing answers.
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        SerialPortMap::Set(Frame().m_params.m_PublicPar.GPSCOM.nCOM, name);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        Frame().m_params.m_RealtimePar.bAutoConnect = 0;
    }
    void TearDown() override
    {
        AppTest::TearDown();
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
    }
    int master_ = -1, slave_ = -1;

    // Throws away what the program has written to the receiver so far.
    void DrainReceiver()
    {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }
    // Whether the program writes to the receiver within a generous while (the writer is a thread of its own;
    // bytes end the wait at once, so the bound only matters when none come).
    bool ReceiverGetsBytes(UiTestDriver& driver)
    {
        char buffer[4096];
        for (int i = 0; i < 500; ++i) {
            driver.Pump();
            if (read(master_, buffer, sizeof buffer) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // What a person sees, and the map's view and tool, before and after a command.
    struct Look {
        std::vector<uint32_t> screen;
        double scale = 0, north = 0, east = 0;
        int tool = 0;
        int navTool = 0;
    };
    Look Snapshot()
    {
        Look look;
        const auto surface = ScreenSurface();
        look.screen.assign(surface->Data(), surface->Data() + size_t(surface->Width()) * surface->Height());
        CGraph& graph = *Frame().MapEngine();
        if (GraphPar* par = graph.GetGraphPar()) {
            look.scale = par->GetScale();
            look.north = par->GetStartCor().dCoorx;
            look.east = par->GetStartCor().dCoory;
        }
        if (graph.GetToolRegistry())
            look.tool = graph.GetToolRegistry()->GetMode();
        if (CMapToolRegistry* nav = Frame().m_navEngine.Graph().GetToolRegistry())
            look.navTool = nav->GetMode();
        return look;
    }

    CWnd* Sub(int id) { return Frame().SubMenuView()->GetDlgItem(id); }
    int View() { return Frame().MasterFrame()->CurrentViewId(); }

    // Opens the pop-up behind a button and reads it without choosing anything.
    std::optional<PopupMenuRecord> Peek(UiTestDriver& driver, CWnd* parent, int button)
    {
        const size_t before = driver.Menus().size();
        driver.ChooseNextMenu(0);
        driver.Click(button, parent);
        driver.Pump();
        if (driver.Menus().size() == before) {
            ADD_FAILURE() << "button " << button << " opened no pop-up";
            return std::nullopt;
        }
        return driver.Menus().back();
    }

    void ChooseSection(UiTestDriver& driver, UINT section)
    {
        driver.ChooseNextMenu(section);
        driver.Click(IDC_TOP_MENU, Frame().TopView());
        driver.Pump();
    }

    // Whether the command table greys `id` in the frame's present state; nullopt for items it always enables.
    std::optional<bool> ExpectedEnabled(UINT id)
    {
        CMainFrame& f = Frame();
        const auto& filter = f.m_params.m_ElementFilterPar;
        const bool anyFilter =
            filter.bByType || filter.bByRecordStatus || filter.bByRecentNum || filter.bByName || filter.bByRemark;
        const bool portOpen = f.m_gpsPort.IsOpen();
        switch (id) {
        case ID_STATUS_EXTERNAL: return f.m_params.m_RealtimePar.nRealtimeType == 1;
        case ID_DATA_FILE: return !f.m_project.info.strDataFileName.empty();
        case ID_DATA_MANAGE: return false;
        case kConnectGps: return !portOpen;
        case kDisconnectGps:
        case kResetGps:
        case kOmnistar:
        case kDataSave: return portOpen;
        case kShowFiltered:
        case kShowUnfiltered: return anyFilter;
        case kPreviousTarget:
        case kNextTarget: return f.m_navEngine.m_bHasTarget != 0;
        default: return std::nullopt;
        }
    }

    // One pass: every section of the main menu, every button of its sub-menu bar, every item of their pop-ups.
    // `keep` puts back, before each item, what an earlier command of the pass may rightly have undone.
    std::vector<ItemSeen> Walk(const std::function<void()>& keep = [] {})
    {
        UiTestDriver driver(UiTestDriver::ShowMessageBoxes);  // boxes are scripted per command below
        std::vector<ItemSeen> seen;
        const auto mainMenu = Peek(driver, Frame().TopView(), IDC_TOP_MENU);
        EXPECT_TRUE(mainMenu.has_value());
        if (!mainMenu)
            return seen;
        for (const PopupMenuItem& section : mainMenu->items) {
            if (section.separator || section.id == ID_MAIN_EXIT)
                continue;
            ChooseSection(driver, section.id);
            std::vector<int> buttons;
            for (int b : kSubButtons)
                if (Sub(b)->IsWindowVisible() && Sub(b)->IsWindowEnabled())
                    buttons.push_back(b);
            for (int button : buttons) {
                ChooseSection(driver, section.id);
                const auto menu = Peek(driver, Frame().SubMenuView(), button);
                if (!menu)
                    continue;
                for (size_t index = 0; index < menu->items.size(); ++index) {
                    if (menu->items[index].separator || menu->items[index].popup)
                        continue;
                    // The item as it stands now: an earlier choice may have changed its state.
                    keep();
                    ChooseSection(driver, section.id);
                    const auto fresh = Peek(driver, Frame().SubMenuView(), button);
                    if (!fresh || fresh->items.size() != menu->items.size()) {
                        ADD_FAILURE() << "the menu of button " << button << " changed its items";
                        break;
                    }
                    seen.push_back(Choose(driver, section.id, button, fresh->items[index]));
                }
            }
        }
        // The main menu's own last item.
        const auto exitItem = std::find_if(mainMenu->items.begin(), mainMenu->items.end(),
                                           [](const PopupMenuItem& i) { return i.id == ID_MAIN_EXIT; });
        if (exitItem != mainMenu->items.end()) {
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDCANCEL);
            driver.ChooseNextMenu(ID_MAIN_EXIT);
            driver.Click(IDC_TOP_MENU, Frame().TopView());
            driver.Pump();
            seen.push_back({ID_MAIN_EXIT, exitItem->text, exitItem->enabled,
                            boxes.Boxes().empty() ? "" : "asks first"});
        }
        return seen;
    }

    ItemSeen Choose(UiTestDriver& driver, UINT section, int button, const PopupMenuItem& item)
    {
        ItemSeen result{item.id, item.text, item.enabled, {}};
        if (const auto expected = ExpectedEnabled(item.id))
            EXPECT_EQ(item.enabled, *expected) << "item " << item.id << " greyed against the command table";
        if (!item.enabled)
            return result;
        ChooseSection(driver, section);
        const int viewBefore = View();
        const size_t dialogs = driver.UnexpectedDialogs().size();
        const size_t menus = driver.Menus().size();
        const size_t unanswered = driver.UnansweredCommands().size();
        const bool portBefore = Frame().m_gpsPort.IsOpen();
        DrainReceiver();
        const Look before = Snapshot();
        size_t shownBoxes = 0;
        {
            // Whatever the command asks is declined: the walk changes as little as it can.
            ScriptedMessageBoxes boxes;
            for (int i = 0; i < 8; ++i)
                boxes.Answer(IDCANCEL);
            driver.ChooseNextMenu(item.id);
            driver.Click(button, Frame().SubMenuView());
            driver.Pump();
            shownBoxes = boxes.Boxes().size();
        }
        if (driver.UnansweredCommands().size() > unanswered) {
            result.effect.clear();
            return result;
        }
        const Look after = Snapshot();
        std::ostringstream effect;
        if (shownBoxes)
            effect << "message ";
        if (after.screen != before.screen)
            effect << "screen ";
        if (after.scale != before.scale || after.north != before.north || after.east != before.east)
            effect << "map view ";
        if (after.tool != before.tool)
            effect << "map tool ";
        if (after.navTool != before.navTool)
            effect << "navigation tool ";
        if (View() != viewBefore)
            effect << "view " << View() << ' ';
        if (driver.UnexpectedDialogs().size() > dialogs)
            effect << "dialog " << driver.UnexpectedDialogs()[dialogs] << ' ';
        if (driver.Menus().size() > menus + 1)
            effect << "menu ";
        // Choosing the item already checked, or the page already shown, rightly changes nothing.
        if (item.checked)
            effect << "already checked ";
        if (const int view = ViewOfCommand(item.id); view && View() == view)
            effect << "shows view " << view << ' ';
        // A check mark that moved, read by opening the same pop-up again.
        ChooseSection(driver, section);
        if (const auto reopened = Peek(driver, Frame().SubMenuView(), button)) {
            for (const PopupMenuItem& i : reopened->items)
                if (i.id == item.id && i.checked != item.checked)
                    effect << "check ";
        }
        if (effect.str().empty() && portBefore && Frame().m_gpsPort.IsOpen() &&
            ReceiverGetsBytes(driver))
            effect << "receiver commands ";
        if (Frame().m_gpsPort.IsOpen() != portBefore) {
            effect << "port ";
            // Back as it was, so that the whole pass runs in one state.
            if (portBefore)
                Frame().Live().StartGpsPort();
            else
                Frame().CloseGpsPort();
            driver.Pump();
        }
        result.effect = effect.str();
        return result;
    }
};

std::string Describe(const std::vector<ItemSeen>& items)
{
    std::ostringstream out;
    for (const ItemSeen& i : items)
        out << "  " << i.id << (i.enabled ? "" : " (greyed)") << ": " << (i.effect.empty() ? "-" : i.effect) << '\n';
    return out.str();
}

}  // namespace

TEST_P(MenuWalkTest, EveryCommandShowsItsScreenOrDoesItsActionInBothStates)
{
    // State one: the receiver port open, a data file, corrections from an external source, a display filter set.
    Frame().Live().StartGpsPort();
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    Frame().m_params.m_RealtimePar.nRealtimeType = 1;
    Frame().m_params.m_ElementFilterPar.bByName = 1;
    // ... and two stakeout targets, the last of them current (given after the navigation page,
    // which reads the project's target list when it is first made).
    ASSERT_TRUE(Frame().SwitchToView(31));
    for (const auto& [name, north] : {std::pair{L"T1", 4429010.0}, std::pair{L"T2", 4429020.0}}) {
        StakeTarget target;
        target.name = name;
        target.north = north;
        target.east = 500210;
        target.nShownIndex = static_cast<int32_t>(Frame().m_navEngine.m_targets.size());
        Frame().m_navEngine.m_targets.push_back(target);
    }
    // A cancelled Target command rightly leaves no current target: the pass puts it back.
    const std::vector<ItemSeen> first = Walk([this] {
        if (!Frame().m_navEngine.m_bHasTarget)
            Frame().m_navEngine.SetTarget(Frame().m_navEngine.m_targets.back());
    });
    // State two: the receiver port closed, no data file, corrections from the receiver, no display filter,
    // targets but none current, both pictures zoomed in.
    Frame().m_project.info.strDataFileName.clear();
    Frame().m_params.m_RealtimePar.nRealtimeType = 0;
    Frame().m_params.m_ElementFilterPar = {};
    Frame().m_navEngine.ClearTarget();
    if (GraphPar* nav = Frame().m_navEngine.Par())
        nav->SetScale(nav->GetScale() / 4);
    Frame().CloseGpsPort();
    ASSERT_FALSE(Frame().m_gpsPort.IsOpen());
    Frame().MapSettings()->SetScale(Frame().MapSettings()->GetScale() / 4);
    const std::vector<ItemSeen> second = Walk();

    std::set<UINT> everEnabled, doNothing;
    std::set<UINT> reached;
    for (const auto* pass : {&first, &second})
        for (const ItemSeen& i : *pass) {
            reached.insert(i.id);
            if (!i.enabled)
                continue;
            everEnabled.insert(i.id);
            if (i.effect.empty())
                doNothing.insert(i.id);
        }
    EXPECT_TRUE(doNothing.empty()) << "commands that did nothing:\n" << Describe(first) << "--\n" << Describe(second);
    // Every command of the table is reachable, and only File Manage is greyed in both states.
    for (UINT id : {ID_STATUS_SKYPLOT, ID_STATUS_EXTERNAL, ID_DATA_FILE, kDataSave, ID_NEW_PROJECT, ID_OPEN_PROJECT,
                    ID_PROJECT_INFO, kConnectGps, kDisconnectGps, kResetGps, kOmnistar, kShowFiltered, kShowUnfiltered,
                    kPreviousTarget, kNextTarget, ID_MAIN_EXIT}) {
        EXPECT_TRUE(reached.count(id)) << id;
        EXPECT_TRUE(everEnabled.count(id)) << id;
    }
    EXPECT_TRUE(reached.count(ID_DATA_MANAGE));
    EXPECT_FALSE(everEnabled.count(ID_DATA_MANAGE));
    EXPECT_FALSE(Frame().GetSafeHwnd() == 0) << "Exit was cancelled: the program still runs";
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuWalkTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_CHINESE ? std::string("Chinese") : std::string("English");
                         });
