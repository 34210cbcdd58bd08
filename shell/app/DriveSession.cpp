#include "shell/app/DriveSession.h"

#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"
#include "platform/core/Window.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/base/StringUtil.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <utility>

namespace {

DriveSession* g_session = nullptr;
// How long a command waits for a passing window over its target to go.
constexpr uint64_t kCoveredWaitMs = 60000;

// A control with `id` below `root` (any depth), visible ones first.
void Collect(HWND root, int id, std::vector<HWND>& found)
{
    for (HWND c : ::GetChildWindows(root)) {
        if (::GetDlgCtrlID(c) == id)
            found.push_back(c);
        Collect(c, id, found);
    }
}

// The control a person means by `id`: in the window in front first, then in the
// other windows from the top down; one that shows before one that does not.
CWnd* FindControl(int id)
{
    std::vector<HWND> found;
    if (CWnd* active = GetActiveWindowObject())
        Collect(active->GetSafeHwnd(), id, found);
    const auto tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        Collect(*it, id, found);
    for (HWND h : found)
        if (::IsWindowVisible(h))
            if (CWnd* w = CWnd::FromHandle(h))
                return w;
    for (HWND h : found)
        if (CWnd* w = CWnd::FromHandle(h))
            return w;
    throw std::runtime_error("no control " + std::to_string(id));
}

// The parent the driver looks the control up in again.
CWnd* ParentOf(CWnd* w)
{
    CWnd* parent = CWnd::FromHandle(::GetParent(w->GetSafeHwnd()));
    return parent ? parent : w;
}

// The first item shown in the tree (its folders open down to it) with `text`.
HTREEITEM ShownTreeItem(const CTreeCtrl& tree, HTREEITEM first, const std::wstring& text)
{
    for (HTREEITEM h = first; h; h = tree.GetNextSiblingItem(h)) {
        if (CompareNoCase(tree.GetItemText(h), text) == 0)
            return h;
        if (tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED)
            if (HTREEITEM found = ShownTreeItem(tree, tree.GetChildItem(h), text))
                return found;
    }
    return 0;
}

std::string TopText()
{
    // Until a dialog has come and gone nothing is marked active: the main window is then in front.
    CWnd* active = GetActiveWindowObject();
    if (!active)
        active = AfxGetMainWnd();
    if (!active || !active->IsWindowVisible())
        return "none";
    const std::string caption = EscapeDriveText(active->GetWindowText());
    if (dynamic_cast<CMessageBoxDialog*>(active))
        return "box " + caption;
    if (auto* dialog = dynamic_cast<CDialog*>(active))
        return "dialog " + std::to_string(dialog->GetTemplateId()) + " " + caption;
    return "frame " + caption;
}

}  // namespace

DriveSession::DriveSession(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

DriveSession::~DriveSession()
{
    if (timer_)
        ::KillTimer(0, timer_);
    if (stopPipe_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &stop, 1);
    }
    if (reader_.joinable())
        reader_.join();
    for (int fd : stopPipe_)
        if (fd >= 0)
            ::close(fd);
    if (g_session == this)
        g_session = nullptr;
}

bool DriveSession::Start(std::string* error)
{
    if (g_session) {
        *error = "a drive session runs already";
        return false;
    }
    if (::pipe(stopPipe_) != 0) {
        *error = "no pipe";
        return false;
    }
    // A test that went away leaves answers nowhere to go; the end of its input ends the program.
    signal(SIGPIPE, SIG_IGN);
    driver_ = std::make_unique<UiTestDriver>(UiTestDriver::Live);
    g_session = this;
    // Short enough that a test's steps follow each other quickly, long enough to cost nothing.
    timer_ = ::SetTimer(0, 0, 20, &DriveSession::OnTimer);
    reader_ = std::thread([this] { ReadLines(); });
    return timer_ != 0;
}

void DriveSession::ReadLines()
{
    std::string pending;
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{inFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            return;
        const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                if (!pending.empty() && pending.back() == '\r')
                    pending.pop_back();
                // A line too long is handed on cut, and the parser refuses it.
                lines_.push_back(tooLong ? std::string(kMaxDriveLine + 1, ' ') : std::move(pending));
                pending.clear();
                tooLong = false;
            } else if (pending.size() > kMaxDriveLine) {
                tooLong = true;
            } else {
                pending += buffer[i];
            }
        }
    }
    std::lock_guard lock(mutex_);
    endOfInput_ = true;
}

void DriveSession::OnTimer(HWND, UINT, uintptr_t, DWORD)
{
    if (g_session)
        g_session->Tick();
}

void DriveSession::Tick()
{
    const size_t depth = ModalLoopDepth();
    // Inside a command's own turns: it answers itself when it returns.
    for (const Running& r : running_)
        if (r.depth >= depth)
            return;
    // A command still running below this loop: done when what it opened waits for
    // the person (a new dialog or message box in front, a pop-up menu); a loop
    // that only waits (on the network, on a load) is part of the command.
    for (Running& r : running_) {
        if (r.answered)
            continue;
        CWnd* active = GetActiveWindowObject();
        auto* dialog = dynamic_cast<CDialog*>(active);
        const bool opened = OpenPopupMenuWindow() != nullptr ||
                            (dialog && dialog->GetSafeHwnd() != r.activeAtStart && dialog->IsModal() && !dialog->HasEnded());
        if (!opened)
            return;
        r.answered = true;
        Answer("ok");
    }
    if (wait_) {
        if (Holds(wait_->command)) {
            wait_.reset();
            Answer("ok");
        } else if (PlatformClock::NowMs() >= wait_->deadlineMs) {
            wait_.reset();
            Answer("error timed out");
        }
        return;
    }
    if (covered_) {
        const std::string again = covered_->line;
        Run(again);
        return;
    }
    std::string line;
    {
        std::lock_guard lock(mutex_);
        if (lines_.empty()) {
            // The test is gone: nobody can answer what the program asks any more.
            if (endOfInput_ && !quitPosted_ && running_.empty()) {
                quitPosted_ = true;
                PostQuitMessage(0);
            }
            return;
        }
        line = std::move(lines_.front());
        lines_.pop_front();
    }
    Run(line);
}

void DriveSession::Run(const std::string& line)
{
    DriveCommand command;
    std::string error;
    if (!ParseDriveCommand(line, command, &error)) {
        Answer("error " + error);
        return;
    }
    if (command.verb == DriveVerb::Menu) {
        pendingMenu_ = static_cast<UINT>(command.id);
        Answer("ok");
        return;
    }
    // The menu answer belongs to the pop-up this command opens, and to no later one.
    const std::optional<UINT> menu = std::exchange(pendingMenu_, std::nullopt);
    const size_t menusBefore = driver_->Menus().size();
    if (menu)
        driver_->ChooseNextMenu(*menu);
    const size_t index = running_.size();
    CWnd* activeAtStart = GetActiveWindowObject();
    running_.push_back(Running{ModalLoopDepth(), false, activeAtStart ? activeAtStart->GetSafeHwnd() : HWND{}});
    std::optional<std::string> answer;
    try {
        answer = Execute(command);
    } catch (const std::exception& e) {
        answer = std::string("error ") + e.what();
    }
    if (menu && driver_->Menus().size() == menusBefore) {
        driver_->ForgetMenuScripts();
        if (answer && answer->rfind("ok", 0) == 0)
            answer = "error no pop-up menu came";
    }
    const bool answered = running_[index].answered;
    running_.resize(index);
    // Covered by a window that came over the target by itself (nothing modal
    // came in front of it): tried again on the next ticks, up to kCoveredWaitMs.
    CWnd* activeNow = GetActiveWindowObject();
    const bool sameFront =
        (activeNow ? activeNow->GetSafeHwnd() : HWND{}) == (activeAtStart ? activeAtStart->GetSafeHwnd() : HWND{});
    if (!menu && !answered && sameFront && answer && answer->rfind("error", 0) == 0 &&
        answer->find(" is covered at ") != std::string::npos) {
        const uint64_t now = PlatformClock::NowMs();
        if (!covered_ || covered_->line != line)
            covered_ = Covered{line, now + kCoveredWaitMs};
        if (now < covered_->deadlineMs)
            return;
    }
    covered_.reset();
    if (answered) {
        if (answer && answer->rfind("error", 0) == 0)
            std::fprintf(stderr, "Pelagor: after its answer, %s: %s\n", line.c_str(), answer->c_str());
        return;
    }
    if (answer)
        Answer(*answer);
}

std::optional<std::string> DriveSession::Execute(const DriveCommand& c)
{
    UiTestDriver& d = *driver_;
    switch (c.verb) {
    case DriveVerb::Tap:
        d.TapAt(POINT{c.x, c.y});
        return "ok";
    case DriveVerb::Click:
        d.Tap(FindControl(c.id));
        return "ok";
    case DriveVerb::Key:
        d.Key(static_cast<UINT>(c.id), static_cast<UINT>(c.x));
        return "ok";
    case DriveVerb::Type:
        d.Type(c.text);
        return "ok";
    case DriveVerb::SetText: {
        CWnd* w = FindControl(c.id);
        d.SetEditText(c.id, c.text, ParentOf(w));
        return "ok";
    }
    case DriveVerb::Combo:
        d.SelectCombo(c.id, c.x, ParentOf(FindControl(c.id)));
        return "ok";
    case DriveVerb::ListBox:
        d.SelectListBox(c.id, c.x, ParentOf(FindControl(c.id)));
        return "ok";
    case DriveVerb::ListRow:
        d.SelectListRow(c.id, c.x, ParentOf(FindControl(c.id)));
        return "ok";
    case DriveVerb::DoubleListRow:
        d.DoubleTapListRow(c.id, c.x, ParentOf(FindControl(c.id)));
        return "ok";
    case DriveVerb::Tree: {
        auto* tree = dynamic_cast<CTreeCtrl*>(FindControl(c.id));
        if (!tree)
            return "error not a tree view: " + std::to_string(c.id);
        const HTREEITEM item = ShownTreeItem(*tree, tree->GetRootItem(), c.text);
        if (!item)
            return "error no shown item " + EscapeDriveText(c.text);
        d.SelectTreeItem(c.id, item, ParentOf(tree));
        if (tree->ItemHasChildren(item) && !(tree->GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
            const RECT b = tree->GetButtonRect(item);
            d.TapClient(tree, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        }
        return "ok";
    }
    case DriveVerb::Text:
        return "ok " + EscapeDriveText(FindControl(c.id)->GetWindowText());
    case DriveVerb::Enabled:
        return FindControl(c.id)->IsWindowEnabled() ? "ok 1" : "ok 0";
    case DriveVerb::Check:
        return "ok " + std::to_string(FindControl(c.id)->SendMessage(BM_GETCHECK, 0, 0));
    case DriveVerb::Top:
        return "ok " + TopText();
    case DriveVerb::Box: {
        auto* box = dynamic_cast<CMessageBoxDialog*>(GetActiveWindowObject());
        if (!box)
            return "error no message box in front";
        return "ok " + EscapeDriveText(box->GetWindowText() + L"\t" + box->Text());
    }
    case DriveVerb::Menu:
        return "ok";  // taken by Run
    case DriveVerb::Screenshot:
        return d.Screenshot(c.file) ? "ok" : "error cannot write " + c.file;
    case DriveVerb::WaitTop:
    case DriveVerb::WaitText:
    case DriveVerb::WaitExact:
    case DriveVerb::WaitEnabled:
        if (Holds(c))
            return "ok";
        wait_ = Wait{c, PlatformClock::NowMs() + static_cast<uint64_t>(c.seconds * 1000.0)};
        return std::nullopt;
    }
    return "error unknown command";
}

bool DriveSession::Holds(const DriveCommand& c) const
{
    try {
        switch (c.verb) {
        case DriveVerb::WaitTop: {
            const std::string top = TopText();
            if (c.top == DriveTop::Dialog)
                return top.rfind("dialog " + std::to_string(c.id) + " ", 0) == 0;
            return top.rfind(c.top == DriveTop::Box ? "box " : "frame ", 0) == 0;
        }
        case DriveVerb::WaitText:
            return FindControl(c.id)->GetWindowText().find(c.text) != std::wstring::npos;
        case DriveVerb::WaitExact:
            return FindControl(c.id)->GetWindowText() == c.text;
        case DriveVerb::WaitEnabled:
            return FindControl(c.id)->IsWindowEnabled();
        default:
            return true;
        }
    } catch (const std::exception&) {
        return false;  // the control is not there yet
    }
}

void DriveSession::Answer(const std::string& line)
{
    std::string out = line;
    out += '\n';
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(outFd_, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
