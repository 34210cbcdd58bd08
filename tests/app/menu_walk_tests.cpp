// Every command a person can reach from the status line's main menu, the
// sub-menu bar and the pop-up menus of the pages and dialogs, chosen the way a
// person chooses it (a tap on the button, a tap on the item), in both languages;
// the bar's commands in each state their enable rules tell apart. Each enabled
// item must be answered and show something (a screen, a dialog, a message, a
// menu), write a file, switch the device's lines or change what its item shows;
// each greyed item must be greyed, checked and named as its rule says.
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

#include "mapview/screens/GraphDXFDlg.h"
#include "platform/ui/ListCtrl.h"
#include "shell/filedlg/FileDlg.h"
#include "receiver/PeripheralPower.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/BaseMonitor.h"
#include "tools/ToolCalcPages.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/calib/ControlLibDlgs.h"
#include "tools/calib/ToolControlLib.h"
#include "tools/calib/ToolConvert.h"
#include "tools/calib/ToolCorrectGuide.h"
#include "tools/nav/NavView.h"
#include "tests/Waiting.h"

#include <algorithm>
#include <filesystem>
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
constexpr UINT kAutoCentre = 32889, kRecordSet = 32883, kFilter = 32887, kDxfFiles = 32979;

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
        // The device's power lines, whose switching some commands do and nothing else shows.
        InstallOemPowerService(&power_);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        InstallOemPowerService(nullptr);
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
    }
    int master_ = -1, slave_ = -1;
    CSimulatedOemPower power_{CSimulatedOemPower::Profile::kService};

    // What the program handed the receiver's port so far, once written: a mark of
    // the test's own is queued behind it on the port's writer thread, and the
    // bytes are read until the mark comes. Nothing when the port is closed.
    std::string ReceiverBytesSoFar(UiTestDriver& driver)
    {
        static const std::string mark = "<menu walk mark>\r\n";
        driver.Pump();
        std::string heard;
        if (!Frame().m_gpsPort.IsOpen() ||
            !Frame().m_gpsPort.PostWrite(reinterpret_cast<const uint8_t*>(mark.data()), mark.size()))
            return heard;
        const bool marked = ReadUntil(master_, heard, [&](const std::string& h) {
            return h.find(mark) != std::string::npos;
        });
        EXPECT_TRUE(marked) << "the receiver's writer did not write";
        return heard.substr(0, heard.find(mark));
    }
    void DrainReceiver(UiTestDriver& driver) { ReceiverBytesSoFar(driver); }
    bool ReceiverGetsBytes(UiTestDriver& driver) { return !ReceiverBytesSoFar(driver).empty(); }

    // What a person sees, the map's view and tool, and the files of the device, before and after a command.
    struct Look {
        std::vector<uint32_t> screen;
        double scale = 0, north = 0, east = 0;
        int tool = 0;
        int navTool = 0;
        size_t powerCalls = 0;
        std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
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
        look.powerCalls = power_.Log().size();
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec))
                look.files[it->path().string()] = {it->file_size(ec), it->last_write_time(ec)};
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
    // A command of a sub-menu bar button's pop-up, chosen by taps.
    void RunCommand(UiTestDriver& driver, UINT section, int button, UINT command)
    {
        ChooseSection(driver, section);
        driver.ChooseNextMenu(command);
        driver.Click(button, Frame().SubMenuView());
        driver.Pump();
    }

    // Whether the command table greys `id` in the frame's present state; nullopt for items no rule greys
    // (every item of the pages' and dialogs' pop-ups among them).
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
        case kFilter: return f.MasterFrame()->FindView(11) != nullptr;
        case kRecordSet: return !f.AutoRecorder().Active();
        case kPreviousTarget:
        case kNextTarget: return f.m_navEngine.m_bHasTarget != 0;
        default: return std::nullopt;
        }
    }
    std::optional<bool> ExpectedChecked(UINT id)
    {
        const CMainFrame& f = Frame();
        switch (id) {
        case kAutoCentre: return f.m_params.m_PublicPar.CalPar.bGraphAutoCenter != 0;
        case kShowFiltered: return f.m_params.m_ElementFilterPar.bShowFilter != 0;
        case kShowUnfiltered: return f.m_params.m_ElementFilterPar.bShowFilter == 0;
        default: return std::nullopt;
        }
    }
    // Up and Down are named by the order the targets are taken in.
    std::optional<std::wstring> ExpectedText(UINT id)
    {
        const bool byDistance = Frame().m_navEngine.m_NavStaketoutPointOption.nSelectPoint == 1;
        switch (id) {
        case kPreviousTarget: return LoadStringW(byDistance ? 511 : 512);
        case kNextTarget: return LoadStringW(byDistance ? 513 : 514);
        default: return std::nullopt;
        }
    }
    void ExpectAsTheRulesSay(const PopupMenuItem& item)
    {
        EXPECT_FALSE(item.text.empty()) << "item " << item.id << " has no text";
        EXPECT_EQ(item.enabled, ExpectedEnabled(item.id).value_or(true))
            << "item " << item.id << " greyed against its rule";
        if (const auto checked = ExpectedChecked(item.id)) {
            EXPECT_EQ(item.checked, *checked) << "item " << item.id << " checked against its rule";
        }
        if (const auto text = ExpectedText(item.id)) {
            EXPECT_EQ(item.text, *text) << "item " << item.id << " named against its rule";
        }
    }

    // Runs `act`, a tap that chooses a command, with every message box it shows declined (the walk changes as
    // little as it can), and says what a person could see come of it; nullopt when nobody answered the command.
    std::optional<std::string> Observe(UiTestDriver& driver, const std::function<void()>& act)
    {
        const int viewBefore = View();
        const size_t dialogs = driver.UnexpectedDialogs().size();
        const size_t menus = driver.Menus().size();
        const size_t unanswered = driver.UnansweredCommands().size();
        const Look before = Snapshot();
        size_t shownBoxes = 0;
        {
            ScriptedMessageBoxes boxes;
            for (int i = 0; i < 8; ++i)
                boxes.Answer(IDCANCEL);
            act();
            driver.Pump();
            shownBoxes = boxes.Boxes().size();
        }
        if (driver.UnansweredCommands().size() > unanswered)
            return std::nullopt;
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
        if (after.files != before.files)
            effect << "file ";
        if (after.powerCalls != before.powerCalls)
            effect << "power lines ";
        if (View() != viewBefore)
            effect << "view " << View() << ' ';
        if (driver.UnexpectedDialogs().size() > dialogs)
            effect << "dialog " << driver.UnexpectedDialogs()[dialogs] << ' ';
        if (driver.Menus().size() > menus + 1)
            effect << "menu ";
        return effect.str();
    }

    // Every item of the pop-up behind `button` of `host`, each chosen in turn by a tap on the button and a tap on
    // the item. `prepare` runs before each opening, for what an earlier choice rightly undid; `more` adds what
    // only the caller can see of a choice.
    using More = std::function<std::string(const PopupMenuItem&, std::string effect)>;
    std::vector<ItemSeen> WalkPopup(UiTestDriver& driver, CWnd* host, int button,
                                    const std::function<void()>& prepare = [] {}, const More& more = {})
    {
        std::vector<ItemSeen> seen;
        prepare();
        const auto menu = Peek(driver, host, button);
        if (!menu)
            return seen;
        for (size_t index = 0; index < menu->items.size(); ++index) {
            if (menu->items[index].separator || menu->items[index].popup)
                continue;
            // The item as it stands now: an earlier choice may have changed its state.
            prepare();
            const auto fresh = Peek(driver, host, button);
            if (!fresh || fresh->items.size() != menu->items.size()) {
                ADD_FAILURE() << "the menu of button " << button << " changed its items";
                break;
            }
            const PopupMenuItem item = fresh->items[index];
            ExpectAsTheRulesSay(item);
            ItemSeen result{item.id, item.text, item.enabled, {}};
            if (item.enabled) {
                const auto effect = Observe(driver, [&] {
                    driver.ChooseNextMenu(item.id);
                    driver.Click(button, host);
                });
                // Choosing the item already checked rightly changes nothing.
                if (effect)
                    result.effect = *effect + (item.checked ? "already checked " : "");
                if (effect && more)
                    result.effect = more(item, result.effect);
            }
            seen.push_back(result);
        }
        return seen;
    }

    // One pass: every section of the main menu, every button of its sub-menu bar, every item of their pop-ups.
    // `keep` puts back, before each item, what an earlier command of the pass may rightly have undone.
    std::vector<ItemSeen> Walk(const std::function<void()>& keep = [] {})
    {
        UiTestDriver driver(UiTestDriver::ShowMessageBoxes);  // boxes are scripted per command
        std::vector<ItemSeen> seen;
        const auto mainMenu = Peek(driver, Frame().TopView(), IDC_TOP_MENU);
        EXPECT_TRUE(mainMenu.has_value());
        if (!mainMenu)
            return seen;
        for (const PopupMenuItem& section : mainMenu->items) {
            if (section.separator || section.id == ID_MAIN_EXIT)
                continue;
            // Each section is chosen from the one before it, so its page and buttons show.
            ExpectAsTheRulesSay(section);
            const auto shown = Observe(driver, [&] { ChooseSection(driver, section.id); });
            seen.push_back({section.id, section.text, section.enabled, shown.value_or("")});
            std::vector<int> buttons;
            for (int b : kSubButtons)
                if (Sub(b)->IsWindowVisible() && Sub(b)->IsWindowEnabled())
                    buttons.push_back(b);
            for (int button : buttons) {
                bool portBefore = false;
                const auto items = WalkPopup(
                    driver, Frame().SubMenuView(), button,
                    [&] {
                        keep();
                        ChooseSection(driver, section.id);
                        portBefore = Frame().m_gpsPort.IsOpen();
                        DrainReceiver(driver);
                    },
                    [&](const PopupMenuItem& item, std::string effect) {
                        return BarEffects(driver, section.id, button, item, portBefore, std::move(effect));
                    });
                seen.insert(seen.end(), items.begin(), items.end());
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

    // What a command of the bar did beyond what shows at once: the page it names already shown, a check mark
    // that moved, commands to the receiver; a port it opened or closed is put back, so that the pass keeps its state.
    std::string BarEffects(UiTestDriver& driver, UINT section, int button, const PopupMenuItem& item, bool portBefore,
                           std::string effect)
    {
        if (const int view = ViewOfCommand(item.id); view && View() == view)
            effect += "shows view " + std::to_string(view) + ' ';
        ChooseSection(driver, section);
        if (const auto reopened = Peek(driver, Frame().SubMenuView(), button)) {
            for (const PopupMenuItem& i : reopened->items)
                if (i.id == item.id && i.checked != item.checked)
                    effect += "check ";
        }
        if (effect.empty() && portBefore && Frame().m_gpsPort.IsOpen() && ReceiverGetsBytes(driver))
            effect += "receiver commands ";
        if (Frame().m_gpsPort.IsOpen() != portBefore) {
            effect += "port ";
            if (portBefore)
                Frame().Live().StartGpsPort();
            else
                Frame().CloseGpsPort();
            driver.Pump();
        }
        return effect;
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

TEST_P(MenuWalkTest, EveryCommandShowsItsScreenOrDoesItsActionInEachStateOfItsRules)
{
    // The rules read seven conditions, each rule one of them alone: the receiver port open, a data file named,
    // corrections from an external source, a display filter switch set, a current navigation target, automatic
    // recording running, and the map view made. The three states below see each condition both ways, every
    // ruled item both greyed and enabled, and the check marks and target-order names both ways; any other mix
    // of the conditions only puts together item states seen here. The map view not yet made is out of reach:
    // the one pop-up holding "Filter..." belongs to a button that only the shown map brings.
    const auto command = [this](UINT section, int button, UINT id, int answer) {
        UiTestDriver driver;
        driver.Boxes().Answer(answer);
        RunCommand(driver, section, button, id);
    };

    // At work: connected, a data file, external corrections, the filtered features shown, the map following
    // the position, three stakeout targets taken by distance with the middle one current, automatic recording
    // running (its start is the record dialog's, tested with it), and no fix yet.
    command(ID_MAIN_SETUP, IDC_SUB_SETUP, kConnectGps, IDOK);
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    Frame().m_params.m_RealtimePar.nRealtimeType = 1;
    Frame().m_params.m_ElementFilterPar.bByName = 1;
    Frame().m_params.m_ElementFilterPar.bShowFilter = 1;
    Frame().m_params.m_PublicPar.CalPar.bGraphAutoCenter = 1;
    // The targets are given after the navigation page, which reads the project's target list when it is made.
    ASSERT_TRUE(Frame().SwitchToView(31));
    CNavEngine& nav = Frame().m_navEngine;
    nav.m_NavStaketoutPointOption.nSelectPoint = 1;
    for (const auto& [name, north] : {std::pair{L"T1", 4429010.0}, {L"T2", 4429020.0}, {L"T3", 4429030.0}}) {
        StakeTarget target;
        target.name = name;
        target.north = north;
        target.east = 500210;
        target.nShownIndex = static_cast<int32_t>(nav.m_targets.size());
        nav.m_targets.push_back(target);
    }
    Frame().StartAutoRecording(Frame().m_solution);
    ASSERT_TRUE(Frame().AutoRecorder().Active());
    // Up, Down and a cancelled Target command rightly move the target or leave none: the pass puts it back.
    const auto middleTarget = [&nav] { nav.SetTarget(nav.m_targets[1]); };
    middleTarget();
    const std::vector<ItemSeen> atWork = Walk(middleTarget);

    // Connected and not recording: the recording stopped from Data Save, corrections from the receiver, no
    // display filter, the targets taken in list order, the map on its own, both pictures zoomed in.
    command(ID_MAIN_PROJECT, IDC_SUB_PROJECT, kDataSave, IDOK);
    ASSERT_FALSE(Frame().AutoRecorder().Active());
    Frame().m_params.m_RealtimePar.nRealtimeType = 0;
    Frame().m_params.m_ElementFilterPar = {};
    Frame().m_params.m_PublicPar.CalPar.bGraphAutoCenter = 0;
    nav.m_NavStaketoutPointOption.nSelectPoint = 0;
    const auto zoomIn = [this] {
        if (GraphPar* nav = Frame().m_navEngine.Par())
            nav->SetScale(nav->GetScale() / 4);
        Frame().MapSettings()->SetScale(Frame().MapSettings()->GetScale() / 4);
    };
    zoomIn();
    const std::vector<ItemSeen> connected = Walk(middleTarget);

    // Idle: disconnected, no data file, no current target.
    nav.ClearTarget();
    command(ID_MAIN_SETUP, IDC_SUB_SETUP, kDisconnectGps, IDOK);
    ASSERT_FALSE(Frame().m_gpsPort.IsOpen());
    Frame().m_project.info.strDataFileName.clear();
    zoomIn();
    const std::vector<ItemSeen> idle = Walk();

    std::set<UINT> reached, everEnabled, everGreyed, doNothing;
    for (const auto* pass : {&atWork, &connected, &idle})
        for (const ItemSeen& i : *pass) {
            reached.insert(i.id);
            (i.enabled ? everEnabled : everGreyed).insert(i.id);
            if (i.enabled && i.effect.empty())
                doNothing.insert(i.id);
        }
    EXPECT_TRUE(doNothing.empty()) << "commands that did nothing:\n"
                                   << Describe(atWork) << "--\n"
                                   << Describe(connected) << "--\n"
                                   << Describe(idle);
    for (UINT id : {ID_STATUS_EXTERNAL, ID_DATA_FILE, kDataSave, kConnectGps, kDisconnectGps, kResetGps, kOmnistar,
                    kShowFiltered, kShowUnfiltered, kPreviousTarget, kNextTarget, kRecordSet}) {
        EXPECT_TRUE(everEnabled.count(id)) << id;
        EXPECT_TRUE(everGreyed.count(id)) << id;
    }
    for (UINT id : {ID_MAIN_MAP, ID_MAIN_PROJECT, ID_MAIN_NAVIGATION, ID_MAIN_STATUS, ID_MAIN_SETUP, ID_MAIN_TOOL,
                    ID_STATUS_SKYPLOT, ID_NEW_PROJECT, ID_OPEN_PROJECT, ID_PROJECT_INFO, kFilter, kAutoCentre,
                    ID_MAIN_EXIT}) {
        EXPECT_TRUE(everEnabled.count(id)) << id;
        EXPECT_FALSE(everGreyed.count(id)) << id;
    }
    EXPECT_TRUE(reached.count(ID_DATA_MANAGE));
    EXPECT_FALSE(everEnabled.count(ID_DATA_MANAGE));
    EXPECT_FALSE(Frame().GetSafeHwnd() == 0) << "Exit was cancelled: the program still runs";
}

TEST_P(MenuWalkTest, EveryItemOfThePagesAndDialogsPopUpsDoesItsAction)
{
    using Dlg = CToolCoordinateLibDlg;
    using PairDlg = CToolControlLibAddDlg;
    using Control = CToolControlLib;
    UiTestDriver driver(UiTestDriver::ShowMessageBoxes);
    std::vector<ItemSeen> seen;
    const auto walk = [&](CWnd* host, int button, const std::function<void()>& prepare = [] {},
                          const More& more = {}) {
        const std::vector<ItemSeen> items = WalkPopup(driver, host, button, prepare, more);
        seen.insert(seen.end(), items.begin(), items.end());
    };
    const auto page = [&](UINT command) {
        RunCommand(driver, ID_MAIN_TOOL, IDC_SUB_TOOL, command);
        EXPECT_EQ(View(), ViewOfCommand(command));
        return Frame().MasterFrame()->FindView(ViewOfCommand(command));
    };
    const auto type = [&](CWnd* host, const std::vector<std::pair<int, std::wstring>>& fields) {
        for (const auto& [id, text] : fields)
            driver.SetEditText(id, text, host);
    };

    // The calculators' save menus, each over a result.
    CWnd* convert = page(ID_TOOL_CONVERT);
    driver.SelectCombo(CToolConvert::kSourceKind, 1, convert);
    driver.SelectCombo(CToolConvert::kTargetKind, 0, convert);
    type(convert, {{CToolConvert::kSource[0], L"40.0000"}, {CToolConvert::kSource[1], L"117.0000"},
                   {CToolConvert::kSource[2], L"45.25"}});
    driver.Click(CToolConvert::kConvert, convert);
    ASSERT_FALSE(driver.Text(CToolConvert::kTarget[0], convert).empty());
    walk(convert, CToolConvert::kSave);

    CWnd* polar = page(ID_TOOL_OFFSET_POINT);
    type(polar, {{CToolCalOffsetPoint::kNorth, L"4429000"}, {CToolCalOffsetPoint::kEast, L"500200"},
                 {CToolCalOffsetPoint::kAngle, L"90"}, {CToolCalOffsetPoint::kDistance, L"10"}});
    driver.Click(CToolCalOffsetPoint::kCal, polar);
    ASSERT_FALSE(driver.Text(CToolCalOffsetPoint::kResultNorth, polar).empty());
    walk(polar, CToolCalOffsetPoint::kSave);

    CWnd* meet = page(ID_TOOL_INTERSECTION);
    const wchar_t* corners[4][2] = {{L"1000", L"2000"}, {L"1100", L"2100"}, {L"1000", L"2100"}, {L"1100", L"2000"}};
    for (int i = 0; i < 4; ++i)
        type(meet, {{CToolCalMeet::kPoints[i][1], corners[i][0]}, {CToolCalMeet::kPoints[i][2], corners[i][1]}});
    driver.Click(CToolCalMeet::kCal, meet);
    ASSERT_FALSE(driver.Text(CToolCalMeet::kResultNorth, meet).empty());
    walk(meet, CToolCalMeet::kSave);

    // The control-point page: the pair dialog's Find menu, then Cal. and Delete over the pair it adds.
    CWnd* control = page(ID_TOOL_LOCALIZATION);
    driver.OnNextDialog(PairDlg::kTemplate, [&](CDialog& d) {
        walk(&d, PairDlg::kFindMeasured);
        type(&d, {{PairDlg::kKnownName, L"K1"}, {PairDlg::kKnownNorth, L"4429000"}, {PairDlg::kKnownEast, L"500200"},
                  {PairDlg::kKnownHeight, L"40"}, {PairDlg::kMeasuredName, L"M1"}, {PairDlg::kLatitude, L"40.0000"},
                  {PairDlg::kLongitude, L"117.0000"}, {PairDlg::kMeasuredHeight, L"45"}});
        driver.Click(IDOK, &d);
    });
    driver.Click(Control::kAdd, control);
    ASSERT_EQ(driver.Get<CListCtrl>(Control::kList, control)->GetItemCount(), 1);
    walk(control, Control::kCal);
    walk(control, Control::kDelete, [&] {
        if (driver.Get<CListCtrl>(Control::kList, control)->GetItemCount() > 0)
            driver.SelectListRow(Control::kList, 0, control);
    });
    // Again with the list emptied, so nothing selected.
    ASSERT_EQ(driver.Get<CListCtrl>(Control::kList, control)->GetItemCount(), 0);
    walk(control, Control::kDelete);

    // The site correction's Find menu, without and with a reference station's position.
    CWnd* guide = page(ID_TOOL_CORRECTION);
    walk(guide, CToolCorrectGuide::kFindMeasured);
    Frame().BaseMonitor().CheckBase(-2188000.5, 5193000.25, 3219000.75, 2025, 12, 12, 8, 40, 1.5);
    walk(guide, CToolCorrectGuide::kFindMeasured);

    // The coordinate library's Delete menu over its last row, which opening selects, and again over the list
    // emptied by All; left with Cancel.
    driver.OnNextDialog(Dlg::kTemplate, [&](CDialog& d) {
        CListCtrl& list = *driver.Get<CListCtrl>(Dlg::kList, &d);
        ASSERT_GT(list.GetItemCount(), 0);
        walk(&d, Dlg::kDelete);
        {
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            driver.ChooseNextMenu(Dlg::kDeleteAll);
            driver.Click(Dlg::kDelete, &d);
        }
        ASSERT_EQ(list.GetItemCount(), 0);
        walk(&d, Dlg::kDelete);
        driver.Click(IDCANCEL, &d);
    });
    RunCommand(driver, ID_MAIN_TOOL, IDC_SUB_TOOL, ID_TOOL_CORLIB);

    // The background drawings' Delete menu, from the map's Layer button: over the empty list, then over a
    // drawing added from the file dialog; left with Cancel.
    WriteDeviceFile(L"\\Application Data\\plan.dxf", "0\nEOF\n");
    driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& d) {
        walk(&d, CGraphDXFDlg::kDelete);
        driver.OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\plan.dxf"));
            driver.Click(IDOK);
        });
        driver.Click(CGraphDXFDlg::kAdd, &d);
        ASSERT_EQ(driver.Get<CListCtrl>(CGraphDXFDlg::kList, &d)->GetItemCount(), 1);
        walk(&d, CGraphDXFDlg::kDelete, [&] {
            if (driver.Get<CListCtrl>(CGraphDXFDlg::kList, &d)->GetItemCount() > 0)
                driver.SelectListRow(CGraphDXFDlg::kList, 0, &d);
        });
        EXPECT_EQ(driver.Get<CListCtrl>(CGraphDXFDlg::kList, &d)->GetItemCount(), 0) << "Single took the drawing";
        driver.Click(IDCANCEL, &d);
    });
    RunCommand(driver, ID_MAIN_MAP, IDC_SUB_LAYER, kDxfFiles);

    // The navigation page's four fields, each item chosen in turn.
    ChooseSection(driver, ID_MAIN_NAVIGATION);
    ASSERT_EQ(View(), 31);
    // A field's own quantity chosen again rightly changes nothing.
    for (int field = 0; field < 4; ++field) {
        int shown = 0;
        walk(
            Frame().MasterFrame()->FindView(31), CNavView::kFields[static_cast<size_t>(field)],
            [&] { shown = *Frame().m_navEngine.InfoCode(field); },
            [&](const PopupMenuItem& item, std::string effect) {
                const int code = static_cast<int>(item.id - CNavView::kFirstFieldCommand) % 7 + 1;
                return code == shown ? effect + "already shown " : effect;
            });
    }

    std::set<UINT> reached;
    for (const ItemSeen& i : seen) {
        reached.insert(i.id);
        EXPECT_FALSE(i.effect.empty()) << "item " << i.id << " did nothing:\n" << Describe(seen);
    }
    std::set<UINT> expected = {Dlg::kDeleteSingle, Dlg::kDeleteAll, CToolConvert::kSaveToLibrary,
                               CToolConvert::kSaveToFile, CToolCalOffsetPoint::kSaveToLibrary,
                               CToolCalOffsetPoint::kSaveToFile, CToolCalMeet::kSaveToLibrary,
                               CToolCalMeet::kSaveToFile, PairDlg::kGetCurrent, PairDlg::kGetFromLibrary,
                               Control::kDeleteSingle, Control::kDeleteAll, Control::kCalSeven,
                               Control::kCalPlaneAndHeight, Control::kCalCorrect, CToolCorrectGuide::kGetCurrent,
                               CToolCorrectGuide::kGetFromLibrary, CGraphDXFDlg::kDeleteSingle,
                               CGraphDXFDlg::kDeleteAll};
    for (UINT id = CNavView::kFirstFieldCommand; id < CNavView::kFirstFieldCommand + 28; ++id)
        expected.insert(id);
    // The reference station's item is in the Chinese menu only.
    if (GetParam() == LANG_ID_CHINESE)
        expected.insert(CToolCorrectGuide::kGetBase);
    EXPECT_EQ(reached, expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuWalkTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LANGID>& info) {
                             return info.param == LANG_ID_CHINESE ? std::string("Chinese") : std::string("English");
                         });
