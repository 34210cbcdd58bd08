// The command-line simulator prints its two pty paths, main port first, and
// serves blocks on the first.
#include "receiver/BinDecoder.h"

#include "tests/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Starts the simulator tool as a child process with its standard output on a pipe, takes the two
// printed lines as pty paths, and checks that both can be opened. It then decodes positions from
// the first until three have been counted or the time limit passes, ends the tool with SIGTERM and
// checks how it exited.
TEST(SimTool, PrintsMainThenSecondPortAndServesBlocks)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        execl(PELAGOR_SIM_TOOL, PELAGOR_SIM_TOOL, "--speed", "5", "--acquire", "0", "--week", "2400", "--tow", "345600",
              nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    pollfd p = {out[0], POLLIN, 0};
    while (std::count(text.begin(), text.end(), '\n') < 2 && poll(&p, 1, static_cast<int>(kWaitLimit.count())) == 1) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    const size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos) << text;
    const std::string mainPath = text.substr(0, nl);
    // The second line without its line end: for "/a\n/b\n", nl is 2, the next line end is at 5,
    // and 5 - 2 - 1 = 2 characters from index 3 give "/b".
    const std::string secondPath = text.substr(nl + 1, text.find('\n', nl + 1) - nl - 1);
    EXPECT_NE(mainPath, secondPath);

    const int second = open(secondPath.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(second, 0) << secondPath;
    if (second >= 0) close(second);
    const int fd = open(mainPath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << mainPath;
    // The blocks are binary, so the terminal must be raw: in its default mode it would hold input
    // back until a line end, translate carriage returns and echo bytes to the tool.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    CBinDecoder decoder;
    int fixes = 0;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (fixes < 3 && std::chrono::steady_clock::now() < end) {
        pollfd q = {fd, POLLIN, 0};
        if (poll(&q, 1, 100) != 1) continue;
        uint8_t data[4096];
        const ssize_t n = read(fd, data, sizeof data);
        if (n > 0 && decoder.Parse(data, size_t(n)) && decoder.WasDecoded(kMsgPosition)) ++fixes;
    }
    close(fd);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_GE(fixes, 3);
    // A tool killed by the signal itself would fail here; SIGTERM has to lead to an ordinary exit
    // with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
