// The Pelagor executable on the host: one program per device root, side by
// side on different roots, the orderly end after --run-for, the exit
// screenshot, refusal of a bad command line, and the live position reaching a
// client of the position server from the built-in receiver simulator.
#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "platform/base/MessageBox.h"
#include "shell/app/AppIds.h"
#include "tests/app/ProgramProcess.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
int LoopbackSocket(int port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return socket(AF_INET, SOCK_STREAM, 0);
}

// The tests' generous limit, for the waits that count in seconds.
constexpr double kWaitSeconds = std::chrono::duration<double>(kWaitLimit).count();

bool WaitForFile(const std::string& path, double seconds)
{
    return WaitUntil([&] { return std::filesystem::exists(path); },
                     std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)),
                     std::chrono::milliseconds(20));
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor_proc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};
}  // namespace

TEST_F(ProcessTest, SecondStartOnTheSameRootLeavesOneProgram)
{
    const std::string root = dir_ + "/root", other = dir_ + "/other";
    // Long enough to outlast the second start on a busy machine.
    Child first = Spawn({"--root", root, "--headless", "--run-for", "30"}, dir_ + "/first.err");
    ASSERT_TRUE(WaitForFile(root + "/Application Data/PelagorSystem", kWaitSeconds)) << ReadAll(first.errPath);
    // A program on another root runs beside it.
    Child beside = Spawn({"--root", other, "--headless", "--run-for", "2"}, dir_ + "/beside.err");

    Child second = Spawn({"--root", root, "--headless", "--run-for", "4"}, dir_ + "/second.err");
    EXPECT_EQ(WaitFor(second, kWaitSeconds), 0);
    EXPECT_NE(ReadAll(second.errPath).find("already running"), std::string::npos) << ReadAll(second.errPath);
    EXPECT_EQ(WaitFor(first, 0), -1) << "the first program still runs";

    EXPECT_EQ(WaitFor(beside, kWaitSeconds), 18) << ReadAll(beside.errPath);
    EXPECT_TRUE(std::filesystem::exists(other + "/Application Data/PLProject/PLProject.plp"));
    EXPECT_EQ(WaitFor(first, 30 + kWaitSeconds), 18) << ReadAll(first.errPath);
}

TEST_F(ProcessTest, HeadlessRunEndsInOrderWithAScreenshot)
{
    const std::string shot = dir_ + "/screen.png";
    Child run = Spawn({"--root", dir_ + "/root", "--headless", "--run-for", "0.5", "--screenshot", shot},
                      dir_ + "/run.err");
    EXPECT_EQ(WaitFor(run, kWaitSeconds), 18);
    // The receiver port opened on the built-in simulator: a first start reports nothing.
    const std::string err = ReadAll(run.errPath);
    EXPECT_EQ(err.find("GPS"), std::string::npos) << err;
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// Exit, confirmed while the map still reads a large drawing, ends the program:
// the reading window's message pump hands the exit on to the program's loop.
TEST_F(ProcessTest, ExitConfirmedWhileALargeDrawingLoadsEndsTheProgram)
{
    const std::string root = dir_ + "/root";
    Child first = Spawn({"--root", root, "--headless", "--run-for", "0.5"}, dir_ + "/first.err");
    ASSERT_EQ(WaitFor(first, kWaitSeconds), 18) << ReadAll(first.errPath);
    {
        // About 20 MB of lines: long enough to be read when the exit comes.
        std::ofstream dxf(root + "/big.dxf", std::ios::binary);
        dxf << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 500000; ++i)
            dxf << "0\nLINE\n8\n0\n10\n" << i << "\n20\n0\n11\n" << i << "\n21\n5\n";
        dxf << "0\nENDSEC\n0\nEOF\n";
        std::ofstream(root + "/Application Data/PLProject/Config/BackGroundFileConfig.pcg", std::ios::binary)
            << "1,\\big.dxf,\r\n";
    }
    DrivenProgram program(root, dir_ + "/driven.err", {"--view", std::to_string(kViewMap)});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Ok("wait-text 120 " + std::to_string(CGraphDXFProgressDlg::kFile) + " big.dxf"));
    ASSERT_TRUE(program.Ok("menu " + std::to_string(ID_MAIN_EXIT)));
    ASSERT_TRUE(program.Ok("click " + std::to_string(IDC_TOP_MENU)));
    ASSERT_TRUE(program.Ok("wait-top 60 box"));
    ASSERT_TRUE(program.Ok("click " + std::to_string(IDOK)));
    EXPECT_EQ(program.WaitForExit(120), kExitCode) << program.Errors();
}

TEST_F(ProcessTest, BadCommandLineIsRefusedAndHelpIsGiven)
{
    Child bad = Spawn({"--com", "COM1"}, dir_ + "/bad.err");
    EXPECT_EQ(WaitFor(bad, kWaitSeconds), 2);
    EXPECT_NE(ReadAll(bad.errPath).find("usage:"), std::string::npos);
    Child help = Spawn({"--root", dir_ + "/root", "--help"}, dir_ + "/help.err");
    EXPECT_EQ(WaitFor(help, kWaitSeconds), 0);
    EXPECT_EQ(ReadAll(help.errPath + ".out").rfind("usage: Pelagor", 0), 0u) << ReadAll(help.errPath + ".out");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/root")) << "help starts nothing";
}

namespace {
// A client of the position server; -1 when none connects within `seconds`.
int ConnectToPositionServer(int port, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        sockaddr_in address;
        const int s = LoopbackSocket(port, address);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return s;
        close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

struct TimedLine {
    double at = 0.0;  // seconds since reading began
    std::string text;
};

// Lines the server sends within `seconds`, stamped with their arrival.
std::vector<TimedLine> ReadLines(int s, double seconds)
{
    std::vector<TimedLine> lines;
    std::string pending;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[1024];
        const ssize_t n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t eol; (eol = pending.find("\r\n")) != std::string::npos; pending.erase(0, eol + 2))
            lines.push_back({at, pending.substr(0, eol)});
    }
    return lines;
}

bool ChecksumMatches(const std::string& sentence)
{
    const size_t star = sentence.rfind('*');
    if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 != sentence.size())
        return false;
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return sentence.compare(star + 1, 2, hex) == 0;
}
}  // namespace

TEST_F(ProcessTest, SimulatedReceiverFeedsPositionClientsAndThePositionPage)
{
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string shot = dir_ + "/v45.png";
    // Long enough for a fix on a slow machine (sanitizers, a loaded host); the
    // test reads until the program's orderly end closes the connection.
    Child run = Spawn({"--root", dir_ + "/root", "--headless", "--run-for", "45", "--view", "45", "--screenshot", shot},
                      dir_ + "/run.err", port);
    const int client = ConnectToPositionServer(port, kWaitSeconds);
    ASSERT_GE(client, 0) << "no position server on port " << port << "\n" << ReadAll(run.errPath);
    const std::vector<TimedLine> lines = ReadLines(client, 90);
    close(client);

    int navSentences = 0;
    for (const TimedLine& line : lines) {
        EXPECT_TRUE(ChecksumMatches(line.text)) << line.text;
        if (line.text.starts_with("$NAV,"))
            ++navSentences;
    }
    EXPECT_GE(navSentences, 5) << ReadAll(run.errPath);

    EXPECT_EQ(WaitFor(run, kWaitSeconds), 18) << ReadAll(run.errPath);
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << ReadAll(run.errPath);
}

namespace {
// A helper program (socat, the simulator) with its output kept in a file.
pid_t SpawnTool(const std::vector<std::string>& args, const std::string& logPath)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (logPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// User plus system CPU time of a process so far, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);  // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Reads the position stream until `count` more "$NAV," sentences came; false
// when they did not within `seconds`.
bool AwaitNavSentences(int client, int count, double seconds)
{
    std::string pending;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (count > 0 && std::chrono::steady_clock::now() < end) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[1024];
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find("\r\n")) != std::string::npos; pending.erase(0, eol + 2))
            count -= pending.starts_with("$NAV,") ? 1 : 0;
    }
    return count <= 0;
}

// Drops whatever the stream holds now.
void Drain(int client)
{
    char buffer[4096];
    while (recv(client, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}
}  // namespace

// The receiver on a cable (a socat pty pair) that is pulled mid-stream and
// plugged back: the program notices, says so, stays idle, and takes the fix
// up again once the line is back.
TEST_F(ProcessTest, PulledReceiverCableIsReportedAndTheFixComesBackWhenPluggedIn)
{
    const std::string cable = dir_ + "/receiver", program = dir_ + "/com1";
    pid_t socat = -1, receiver = -1;
    const auto plugIn = [&](const std::string& tag) {
        socat = SpawnTool({"socat", "pty,raw,echo=0,link=" + cable, "pty,raw,echo=0,link=" + program},
                          dir_ + "/socat" + tag);
        ASSERT_TRUE(WaitForFile(cable, kWaitSeconds) && WaitForFile(program, kWaitSeconds)) << "socat (package socat) must be installed";
        receiver = SpawnTool({PELAGOR_SIM_TOOL, "--main", cable, "--acquire", "0"}, dir_ + "/sim" + tag);
    };
    plugIn("1");
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    Child run = Spawn({"--root", dir_ + "/root", "--headless", "--run-for", "300", "--com", "1=" + program},
                      dir_ + "/run.err", port);
    // String 193 of the program's Chinese texts, as a headless run reports its boxes.
    const std::string portFailed = "[Warning] \"\u6253\u5f00GPS\u7aef\u53e3\u5931\u8d25";
    const int client = ConnectToPositionServer(port, kWaitSeconds);
    ASSERT_GE(client, 0) << ReadAll(run.errPath);
    EXPECT_TRUE(AwaitNavSentences(client, 3, kWaitSeconds)) << ReadAll(run.errPath);
    EXPECT_EQ(ReadAll(run.errPath).find(portFailed), std::string::npos) << ReadAll(run.errPath);

    // The simulator's end of the cable goes away: the program's line hangs up.
    Stop(receiver);
    Stop(socat);
    ASSERT_TRUE(WaitUntil([&] { return ReadAll(run.errPath).find(portFailed) != std::string::npos; },
                          kWaitLimit, std::chrono::milliseconds(50)))
        << ReadAll(run.errPath);
    // Noticed and said: from here on the program idles.
    const double cpu = CpuSeconds(run.pid);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_LT(CpuSeconds(run.pid) - cpu, 0.5) << "the program keeps busy on a dead line";
    Drain(client);
    EXPECT_FALSE(AwaitNavSentences(client, 1, 1)) << "positions without a receiver";

    // Plugged back in: the program opens the port again by itself.
    plugIn("2");
    EXPECT_TRUE(AwaitNavSentences(client, 3, kWaitSeconds)) << ReadAll(run.errPath);
    close(client);
    Stop(receiver);
    Stop(socat);
    Stop(run.pid);
}


// Driven through standard input: a message box is a real one in front, read
// and answered with a tap; a line the program cannot take gets an error and the
// program goes on; a control that is not there is an error, not a crash; the
// driver does only what a person can (a greyed menu item, an item of another
// menu and a hidden control are refused, each with its reason); a menu answer
// no pop-up took is said; the end of the input ends the program.
TEST_F(ProcessTest, DrivenProgramAnswersEachLineAndEndsWithItsInput)
{
    DrivenProgram program(dir_ + "/root", dir_ + "/driven.err");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Ok("wait-top 60 frame"));
    EXPECT_EQ(program.Ask("wait-top 0.2 box"), "error timed out") << "a first start asks nothing";
    EXPECT_EQ(program.Ask("tap 10"), "error tap: too few arguments");
    EXPECT_EQ(program.Ask("fly 10"), "error unknown command: fly");
    EXPECT_EQ(program.Ask("click 4242"), "error no control 4242");
    const std::string top = std::to_string(IDC_TOP_MENU);

    // The project section's sub-menu keeps "File Manage" greyed: a person cannot pick it.
    ASSERT_TRUE(program.Ok("menu " + std::to_string(ID_MAIN_PROJECT)));
    ASSERT_TRUE(program.Ok("click " + top));
    ASSERT_TRUE(program.Ok("menu " + std::to_string(ID_DATA_MANAGE)));
    const std::string greyed = program.Ask("click " + std::to_string(IDC_SUB_PROJECT));
    EXPECT_EQ(greyed.rfind("error menu item " + std::to_string(ID_DATA_MANAGE), 0), 0u) << greyed;
    EXPECT_NE(greyed.find("is greyed"), std::string::npos) << greyed;
    // A command of the status menu is not in the main menu that the top button opens.
    ASSERT_TRUE(program.Ok("menu " + std::to_string(ID_STATUS_TIME)));
    const std::string other = program.Ask("click " + top);
    EXPECT_EQ(other.rfind("error command " + std::to_string(ID_STATUS_TIME) + " is not in the pop-up menu", 0), 0u)
        << other;
    // The status section's button is hidden while the project section shows.
    const std::string hidden = program.Ask("click " + std::to_string(IDC_SUB_STATUS));
    EXPECT_NE(hidden.find("is hidden"), std::string::npos) << hidden;
    std::string front;
    ASSERT_TRUE(program.Ok("top", &front));
    EXPECT_EQ(front, "frame Pelagor") << "nothing opened by the refused commands";

    // The exit question is a real message box: read, then answered with a tap on Cancel.
    ASSERT_TRUE(program.Ok("menu " + std::to_string(ID_MAIN_EXIT)));
    ASSERT_TRUE(program.Ok("click " + top));
    ASSERT_TRUE(program.Ok("wait-top 60 box"));
    std::string box;
    ASSERT_TRUE(program.Ok("box", &box));
    EXPECT_NE(box.find("\\t"), std::string::npos) << "caption and text: " << box;
    ASSERT_TRUE(program.Ok("click " + std::to_string(IDCANCEL)));
    ASSERT_TRUE(program.Ok("wait-top 60 frame"));
    // A menu answer is for the next command's pop-up only: none came, and none later takes it.
    ASSERT_TRUE(program.Ok("menu 32878"));
    EXPECT_EQ(program.Ask("text 1153").rfind("error no pop-up menu came", 0), 0u);
    ASSERT_TRUE(program.Ok("top", &front));
    EXPECT_EQ(front, "frame Pelagor");
    program.CloseInput();
    EXPECT_EQ(program.WaitForExit(60), 0) << program.Errors();
}
