/*
 * Drives the program's menus, page buttons and list rows to reach its dialogs, so that tests can
 * check one property over all those reached. Commands gathers the starting points, ForEachDialog
 * queues them as trials, and Run replays a trial from its command, one nested callback per open
 * dialog. The buttons found in a trial's last dialog become deeper trials. Stored files are
 * compared with baseline_, which must be filled before a walk, and PutBack restores them while the
 * program is stopped. Commands fills pagesBy_, which Run reads to reach a page, so Commands has to
 * come first.
 */
#include "DialogWalk.h"
#include "tests/PumpUntil.h"

#include "datastore/SogLine.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListCtrl.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/app/ViewTable.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Learns what menu a button opens by pressing it with the answer 0 scripted beforehand, then
// reading the driver's record of menus.
std::optional<PopupMenuRecord> Peek(UiTestDriver& driver, CWnd* parent, int button)
{
    const size_t before = driver.Menus().size();
    driver.ChooseNextMenu(0);
    driver.Click(button, parent);
    driver.Pump();
    // An unchanged count means the press opened no menu; back() would then give an earlier
    // button's menu, or be called on an empty list.
    if (driver.Menus().size() == before)
        return std::nullopt;
    return driver.Menus().back();
}

}  // namespace

// Names a trial in failure messages. A path of {kRowStep + 1005, IDOK} adds " > double tap on list
// 1005 > OK after fixes".
std::string Describe(const WalkTrial& t)
{
    std::ostringstream out;
    if (t.command.key)
        out << "key " << t.command.key;
    else
        out << "section " << t.command.section;
    if (t.command.item)
        out << ", button " << t.command.button << ", item " << t.command.item;
    if (t.command.pageButton)
        out << ", page " << t.command.view << " button " << t.command.pageButton;
    for (int b : t.path) {
        if (b == IDOK)
            out << " > OK after fixes";
        else if (b > kRowStep)
            out << " > double tap on list " << b - kRowStep;
        else
            out << " > button " << b;
    }
    return out.str();
}

void DialogWalkTest::Restart()
{
    Stop();
    Start();
    WaitForStartRead();
}

// Each record differs from the one before in name, latitude and GPS seconds: i = 2 gives P3 at
// latitude 30.5002 and second 434407. A count of 0 passes an empty text to the write.
void DialogWalkTest::WritePointRecords(const std::wstring& dataFile, int count) const
{
    std::wstring records;
    for (int i = 0; i < count; ++i) {
        SolutionRecord r;
        r.valid = 1;
        r.latitude = 30.5 + 0.0001 * i;
        r.longitude = 114.3;
        r.height = 25.0;
        r.pdop = 1.8, r.hdop = 1.0, r.vdop = 1.5;
        r.satsUsed = 9;
        r.statusText = L"Dif 3D";
        r.solutionType = 4;
        r.localYear = 2025, r.localMonth = 12, r.localDay = 12, r.localHour = 8, r.localMinute = 40;
        r.localSecond = 5.0;
        r.gpsWeek = 2396;
        r.gpsSeconds = 434405.0 + i;
        const FeatureAttributes point{L"P" + std::to_wstring(i + 1), L"", kFormPoint, i + 1, 1.5, {}};
        records += FormatSogLine(point, 0, r);
    }
    WriteDeviceFile(dataFile, WideToMb(records));
}

void DialogWalkTest::WaitForStartRead()
{
    // The data file is read on a worker at start: its records are there once it posted what it read.
    EXPECT_TRUE(PumpUntil([&] { return !Frame().m_dataFile.LoadPending(); })) << "the start read did not end";
    PumpUntilIdle();
}

// Keys are full host paths, so PutBack can write to them directly. Logs are left out, so a trial
// that only adds log lines counts as having changed nothing. An error while walking the tree ends
// the walk with what was read so far instead of throwing.
DeviceFiles DialogWalkTest::Snapshot() const
{
    DeviceFiles files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() == ".log")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[it->path().string()] = bytes.str();
    }
    return files;
}

// The complement of Snapshot: a regular file goes into one of the two maps, decided by its
// extension alone.
DeviceFiles DialogWalkTest::Logs() const
{
    DeviceFiles logs;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".log") {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            logs[it->path().string()] = bytes.str();
        }
    return logs;
}

// The program is stopped first, so it cannot write while its files are replaced, and it starts
// again only on the restored set. Without `logs` the operation logs stay as they are.
void DialogWalkTest::PutBack(const DeviceFiles* logs)
{
    Stop();
    if (logs) {
        for (const auto& [path, bytes] : Logs())
            if (!logs->count(path))
                std::filesystem::remove(path);
        for (const auto& [path, bytes] : *logs)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Taken after Stop, so that files written while the program shut down are undone too.
    const DeviceFiles now = Snapshot();
    for (const auto& [path, bytes] : now)
        if (!baseline_.count(path))
            std::filesystem::remove(path);
    // Only what changed is written back: the resource library in use stays as it is.
    for (const auto& [path, bytes] : baseline_) {
        if (const auto it = now.find(path); it != now.end() && it->second == bytes)
            continue;
        // The trial may have removed the folder, and opening a stream does not create one.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    Start();
    WaitForStartRead();
}

int DialogWalkTest::View() { return Frame().MasterFrame()->CurrentViewId(); }

// Rows and buttons share one list of ints: a list view with id 1005 becomes kRowStep + 1005, which
// TakeStep turns back. Empty lists are left out because the double tap goes to row 0.
std::vector<int> DialogWalkTest::PushButtons(CWnd* parent)
{
    std::vector<int> ids;
    for (HWND h : ::GetChildWindows(parent->GetSafeHwnd())) {
        if (auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(h)))
            if (list->IsWindowVisible() && list->IsWindowEnabled() && list->GetItemCount() > 0)
                ids.push_back(kRowStep + list->GetDlgCtrlID());
        auto* b = dynamic_cast<CButton*>(CWnd::FromHandle(h));
        const UINT style = b ? b->GetButtonStyle() : 0xFFu;
        const int id = b ? b->GetDlgCtrlID() : 0;
        // The style is compared whole, so check boxes and radio buttons drop out. OK and Cancel
        // are ways to leave a dialog, not steps into another, and IDOK as a step has a meaning of
        // its own in TakeStep.
        if (b && b->IsWindowVisible() && b->IsWindowEnabled() && id != IDOK && id != IDCANCEL &&
            (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON || style == BS_OWNERDRAW))
            ids.push_back(id);
    }
    return ids;
}

// Presses its way through the menus as it lists them, so the program is left on another page and
// its files may have changed; ForEachDialog puts them back afterwards.
std::vector<WalkCommand> DialogWalkTest::Commands(const std::function<void(UiTestDriver&, CView&)>& atPage)
{
    std::vector<WalkCommand> commands;
    UiTestDriver driver;
    const auto main = Peek(driver, Frame().TopView(), IDC_TOP_MENU);
    if (!main)
        return commands;
    const auto pageButtons = [&](WalkCommand c) {
        c.view = View();
        if (CView* page = Frame().MasterFrame()->FindView(c.view)) {
            // Called before the buttons are listed, so what it does to the page shows in the
            // commands gathered.
            if (atPage)
                atPage(driver, *page);
            for (int id : PushButtons(page)) {
                c.pageButton = id;
                commands.push_back(c);
            }
        }
    };
    for (const PopupMenuItem& section : main->items) {
        if (section.separator || !section.enabled || section.id == ID_MAIN_EXIT)
            continue;
        ChooseSection(driver, Frame(), section.id);
        // The page the section shows by itself: these commands carry no item, which is how Run
        // tells that it may have to fetch the page through pagesBy_.
        pageButtons({section.id});
        for (HWND h : ::GetChildWindows(Frame().SubMenuView()->GetSafeHwnd())) {
            auto* button = dynamic_cast<CButton*>(CWnd::FromHandle(h));
            if (!button || !button->IsWindowVisible() || !button->IsWindowEnabled())
                continue;
            const int id = button->GetDlgCtrlID();
            const auto menu = Peek(driver, Frame().SubMenuView(), id);
            if (!menu)
                continue;
            for (const PopupMenuItem& item : menu->items) {
                if (item.separator || item.popup || !item.enabled)
                    continue;
                commands.push_back({section.id, id, item.id});
                if (const int view = ViewOfCommand(item.id)) {
                    // When several commands show the same view, the last one listed is kept as the
                    // way to it.
                    pagesBy_[view] = {section.id, id, item.id};
                    // The item before may have brought up another page, so the section is chosen
                    // anew for each one.
                    ChooseSection(driver, Frame(), section.id);
                    driver.ChooseNextMenu(item.id);
                    driver.Click(id, Frame().SubMenuView());
                    driver.Pump();
                    if (View() == view)
                        pageButtons({section.id, id, item.id});
                }
            }
        }
    }
    // The store key opens the record dialog wherever the start is.
    WalkCommand store;
    store.key = VK_F1 + 4;  // F5, the store key
    commands.push_back(store);
    return commands;
}

std::vector<int> DialogWalkTest::NextSteps(const WalkTrial& trial, const Outcome& explored)
{
    std::vector<int> steps = explored.buttons;
    // The record dialog the store key opened is OK'd once fixes came: the create dialog follows.
    if (trial.command.key && trial.path.empty())
        steps.push_back(IDOK);
    return steps;
}

// IDOK is tested first because it first plays three more seconds of receiver data into the frame.
// That time line runs on from trial to trial and is not reset.
void DialogWalkTest::TakeStep(UiTestDriver& driver, CWnd& parent, int step)
{
    if (step == IDOK) {
        receiver_.Run(Frame(), 3);
        driver.Click(IDOK, &parent);
    } else if (step > kRowStep) {
        driver.DoubleTapListRow(step - kRowStep, 0, &parent);
    } else {
        driver.Click(step, &parent);
    }
}

DialogWalkTest::Outcome DialogWalkTest::Run(const WalkTrial& trial, bool ok,
                                            const std::function<void(UiTestDriver&, CDialog&)>& atEnd)
{
    const Leave leave = [ok](UiTestDriver& driver, CDialog& d, size_t, Outcome& outcome) {
        // A dialog without the button is closed as its frame's close box does.
        if (CWnd* button = d.GetDlgItem(ok ? IDOK : IDCANCEL); button && button->IsWindowEnabled())
            driver.Click(ok ? IDOK : IDCANCEL, &d);
        else
            d.EndDialog(IDCANCEL);
        // Still open after the press means the dialog refused. It is noted and then ended by
        // force, since otherwise its modal loop would go on and the dialogs beneath could not be
        // left.
        if (!d.HasEnded()) {
            outcome.refused = true;
            d.EndDialog(IDCANCEL);
        }
    };
    return Run(trial, IDCANCEL, leave, atEnd);
}

// Each dialog's callback runs inside the step taken in the dialog below it, so dialogs are left
// from the innermost out. With the path {a, b}, level 0 takes a, level 1 takes b, and level 2 is
// the end where `atEnd` acts; three templates are then recorded.
DialogWalkTest::Outcome DialogWalkTest::Run(const WalkTrial& trial, int boxAnswer, const Leave& leave,
                                            const std::function<void(UiTestDriver&, CDialog&)>& atEnd)
{
    Outcome outcome;
    UiTestDriver driver;
    // The answers are queued ahead because boxes come up in the middle of a click, when this code
    // has no turn to reply.
    for (int i = 0; i < 40; ++i)
        driver.Boxes().Answer(boxAnswer);
    std::function<void(CDialog&, size_t)> at = [&](CDialog& d, size_t level) {
        outcome.templates.push_back(d.GetTemplateId());
        if (level < trial.path.size()) {
            bool opened = false;
            driver.OnNextDialog(0, [&](CDialog& inner) {
                opened = true;
                at(inner, level + 1);
            });
            TakeStep(driver, d, trial.path[level]);
            // If the step opened nothing its script is still waiting, and it refers to `opened`,
            // which is gone once this callback returns.
            driver.ForgetDialogScripts();
            // The path broke off here: the dialog is cancelled without `leave`, and dialogAtEnd
            // stays false so the trial is neither extended nor visited.
            if (!opened) {
                d.EndDialog(IDCANCEL);
                return;
            }
        } else {
            outcome.dialogAtEnd = true;
            outcome.hasOk = d.GetDlgItem(IDOK) != nullptr;
            outcome.buttons = PushButtons(&d);
            if (atEnd) {
                // Caught here so that the dialog is still left in the normal way and the exception
                // does not unwind through its modal loop.
                try {
                    atEnd(driver, d);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << Describe(trial) << ", dialog " << d.GetTemplateId() << ": " << e.what();
                }
            }
        }
        // The step or `atEnd` may already have closed this dialog, and `leave` must not act on it
        // again.
        if (d.HasEnded())
            return;
        leave(driver, d, level, outcome);
    };
    driver.OnNextDialog(0, [&](CDialog& d) { at(d, 0); });
    try {
        const WalkCommand& c = trial.command;
        if (c.key) {
            // The keys are heard from the program's first second on.
            if (!Frame().m_keyboardHook) {
                AdvanceClock(1000);
                PumpUntilIdle();
            }
            driver.Key(c.key);
            driver.Pump();
        } else {
            ChooseSection(driver, Frame(), c.section);
            // A section shows the page it showed last: the page's own command brings the one sought.
            const auto it = pagesBy_.find(c.view);
            // The detour is taken only for a button on a section's own page when another page is
            // showing. Otherwise the trial's own command is used, and without an item nothing is
            // clicked.
            const WalkCommand& reach =
                c.pageButton && !c.item && View() != c.view && it != pagesBy_.end() ? it->second : c;
            if (reach.item) {
                driver.ChooseNextMenu(reach.item);
                driver.Click(reach.button, Frame().SubMenuView());
                driver.Pump();
            }
        }
        if (c.pageButton) {
            if (View() != c.view)
                throw std::runtime_error("page " + std::to_string(c.view) + " did not show");
            TakeStep(driver, *Frame().MasterFrame()->FindView(c.view), c.pageButton);
            driver.Pump();
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << Describe(trial) << ": " << e.what();
    }
    // Unused scripts are dropped before the last pump, so a dialog that comes late is not taken
    // for a step of this trial.
    driver.ForgetDialogScripts();
    driver.ForgetMenuScripts();
    driver.Pump();
    return outcome;
}

// Goes breadth first: all commands, then one step deep, then two. Each trial is explored with
// everything cancelled, and `visit` gets it only if its whole path opened dialogs.
void DialogWalkTest::ForEachDialog(const std::function<void(UiTestDriver&, CDialog&)>& explore,
                                   const std::function<void(const WalkTrial&, const Outcome&)>& visit,
                                   const std::function<void(UiTestDriver&, CView&)>& atPage)
{
    std::vector<WalkTrial> queue;
    for (const WalkCommand& c : Commands(atPage))
        queue.push_back({c, {}});
    ASSERT_GT(queue.size(), 20u) << "the menus reached too few commands";
    if (Snapshot() != baseline_)
        PutBack();
    for (size_t next = 0; next < queue.size(); ++next) {
        // A copy, because the push_back below may move the queue's storage and leave a reference
        // dangling.
        const WalkTrial trial = queue[next];
        // Where the trial's buttons are: its last dialog, opened and everything cancelled.
        const Outcome explored = Run(trial, false, explore);
        // Paths of length 0 and 1 are extended, so the longest is 2: the command opens A, a step
        // in A opens B, a step in B opens C, and C is visited but not walked further.
        if (explored.dialogAtEnd && trial.path.size() < 2)
            for (int button : NextSteps(trial, explored)) {
                WalkTrial deeper = trial;
                deeper.path.push_back(button);
                queue.push_back(deeper);
            }
        // Comparing first spares a stop and start of the program for trials that changed no stored
        // file.
        if (Snapshot() != baseline_)
            PutBack();
        if (explored.dialogAtEnd)
            visit(trial, explored);
    }
}
