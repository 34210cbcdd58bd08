// The program started in a fresh device root on a receiver simulator of the
// test's own (main port COM1, module port COM3), driven from its menus.
#pragma once

#include "platform/base/Format.h"
#include "platform/core/Clock.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "sim/ReceiverSim.h"
#include "tests/app/AppTestEnv.h"
#include "tests/link/LinkTestSupport.h"

#include <memory>
#include <signal.h>
#include <sys/wait.h>

// Runs the whole program against a simulated receiver and, where a test needs one, a real NTRIP
// caster in a child process. StartProgram comes first: it starts the simulator, hands its two port
// paths to the program and leaves a main frame for the menu, view and clock helpers to work on.
// SimLogged looks at the simulator's side, the list and rectangle helpers at the screen.
// Str2StrCaster is independent of the fixture: its constructor returns when the caster answers or
// the wait runs out, so a test checks Ready() before relying on it.
class ScreensTest : public AppTest {
protected:
    void StartProgram(LANGID lang = LANG_ID_ENGLISH)
    {
        UseLanguage(lang);
        sim::SimOptions options;
        options.model.acquireSeconds = 0.0;
        sim::GpsTimeNow(options.model.startWeek, options.model.startSecondsOfWeek);
        sim_ = std::make_unique<sim::ReceiverSim>(options);
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        CommandLineOptions o;
        o.comPorts[1] = sim_->MainPortPath();
        o.comPorts[3] = sim_->SecondPortPath();
        o.view = 45;
        Start(o);
        ASSERT_TRUE(app_ && app_->MainFrame());
    }
    void TearDown() override
    {
        // The program stops while the simulator's ports still exist; sim_ is null when
        // StartProgram was never reached.
        Stop();
        if (sim_)
            sim_->Stop();
        AppTest::TearDown();
    }
    // A command of the status line's menu section, then of the section's own menu.
    void MenuCommand(UiTestDriver& driver, UINT section, int sectionButton, UINT command)
    {
        // The choice is queued before the click that opens the menu. The pump in between lets the
        // section's own menu bar appear before its button is clicked.
        driver.ChooseNextMenu(section);
        driver.Click(IDC_TOP_MENU, Frame().TopView());
        driver.Pump();
        driver.ChooseNextMenu(command);
        driver.Click(sectionButton, Frame().SubMenuView());
        driver.Pump();
    }
    void StatusCommand(UiTestDriver& driver, UINT command)
    {
        MenuCommand(driver, ID_MAIN_STATUS, IDC_SUB_STATUS, command);
    }
    CView* View(int id) const { return Frame().MasterFrame()->FindView(id); }
    bool SimLogged(const std::string& command) const
    {
        for (const std::string& c : sim_->CommandLog())
            if (c.find(command) != std::string::npos)
                return true;
        return false;
    }
    // Seconds on the platform clock (timers) while the peers run in real time.
    void Seconds(int n)
    {
        // One-second steps with a pump after each let the timers due in one second run before the
        // next begins.
        for (int i = 0; i < n; ++i) {
            AdvanceClock(1000);
            PumpUntilIdle();
        }
    }
    static std::vector<std::wstring> ListLines(CWnd* list)
    {
        std::vector<std::wstring> lines;
        if (auto* box = dynamic_cast<CListBox*>(list))
            for (int i = 0; i < box->GetCount(); ++i)
                lines.push_back(box->GetText(i));
        return lines;
    }
    static bool HasLine(CWnd* list, const std::wstring& part)
    {
        for (const std::wstring& l : ListLines(list))
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    static RECT ScreenRect(CWnd* wnd)
    {
        RECT r{};
        wnd->GetWindowRect(&r);
        return r;
    }

    std::unique_ptr<sim::ReceiverSim> sim_;
};

// RTKLIB's str2str as an NTRIP caster on free ports: user "user", password
// "pwd", mount point "MNT"; bytes written to Feed() reach its clients.
class Str2StrCaster {
public:
    Str2StrCaster()
    {
        const std::vector<int> ports = FreeLoopbackPorts(2);
        feedPort = ports[0];
        casterPort = ports[1];
        // "exec" replaces the shell, so pid_ is str2str itself and the destructor's signals reach
        // it.
        const std::string command = "exec str2str -in tcpsvr://:" + std::to_string(feedPort) +
                                    " -out ntripc://user:pwd@:" + std::to_string(casterPort) +
                                    "/MNT > /dev/null 2>&1";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            // Reached when exec fails: the child leaves at once, without running the test
            // program's exit handlers a second time.
            _exit(127);
        }
        feed_ = ConnectTo(feedPort);
        // The caster port opens a moment after the feed port.
        WaitUntil([&] { return Ready(); }, kWaitLimit, std::chrono::milliseconds(50));
    }
    ~Str2StrCaster()
    {
        if (feed_ >= 0)
            close(feed_);
        // A failed fork leaves -1 here, and kill(-1) would signal every process the user may
        // signal.
        if (pid_ > 0) {
            // str2str may not stop on SIGINT while a client is connected.
            kill(pid_, SIGINT);
            // Polls for about two seconds (100 times 20 ms) and stops as soon as the child is
            // reaped.
            for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A child reaped above makes waitpid return -1, not 0, so SIGKILL goes to a process
            // that is still running.
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    bool Ready() const
    {
        const int fd = ConnectOnce(casterPort);
        if (fd < 0)
            return false;
        close(fd);
        return feed_ >= 0;
    }
    // MSG_NOSIGNAL turns a write to a caster that has gone into an error instead of a SIGPIPE that
    // would end the test program.
    void Feed(const std::string& bytes) const { ::send(feed_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // The source table as a plain client reads it.
    std::string SourceTable() const
    {
        const int fd = ConnectOnce(casterPort);
        if (fd < 0)
            return {};
        const std::string request = "GET / HTTP/1.0\r\nUser-Agent: NTRIP test\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string table;
        char buffer[4096];
        timeval limit{static_cast<time_t>(kWaitLimit.count() / 1000), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ssize_t n;
        // Searches all the text so far, so an end mark split over two reads is found. A closed
        // connection or a receive timeout also ends the loop, and the part read is returned.
        while (table.find("ENDSOURCETABLE") == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            table.append(buffer, static_cast<size_t>(n));
        close(fd);
        return table;
    }
    int feedPort = 0, casterPort = 0;

private:
    static int ConnectOnce(int port)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        close(fd);
        return -1;
    }
    pid_t pid_ = -1;
    int feed_ = -1;
};
