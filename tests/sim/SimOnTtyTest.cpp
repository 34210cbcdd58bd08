// The simulator serving a given tty: a socat pty pair stands for the cable,
// one end given to the simulator, the other read by the program's decoder.
#include "receiver/BinDecoder.h"
#include "sim/ReceiverSim.h"
#include "tests/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs the simulator on one end of a linked pty pair and decodes what comes out of the other.
// socat runs as a child process and its log is read for the two paths. The first path goes to the
// simulator and the second is opened here; a $JI request is written to it, and input is decoded
// until three positions and a reply have come or the time limit has passed. Simulator and child
// are both ended before the counts are judged.
TEST(SimOnTty, ServesAGivenDeviceThroughSocat)
{
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], 2);
        execlp("socat", "socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0", nullptr);
        _exit(127);
    }
    // The child holds its own copy of the write end. With this one closed, a child that exits, as
    // when socat cannot be started, ends the pipe: read returns 0 and the loop below stops without
    // waiting out the limit.
    close(err[1]);
    // socat reports each pty it made: "... N PTY is /dev/pts/N".
    std::string text;
    std::vector<std::string> paths;
    const std::regex pty("PTY is (/dev/pts/[0-9]+)");
    pollfd p = {err[0], POLLIN, 0};
    while (paths.size() < 2 && poll(&p, 1, static_cast<int>(kWaitLimit.count())) == 1) {
        char buf[512];
        const ssize_t n = read(err[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
        paths.clear();
        for (std::sregex_iterator it(text.begin(), text.end(), pty), end; it != end; ++it) paths.push_back((*it)[1]);
    }
    ASSERT_EQ(paths.size(), 2u) << "socat (package socat) must be installed: " << text;

    sim::SimOptions options;
    options.mainDevice = paths[0];
    options.model.acquireSeconds = 0;
    options.timeScale = 5;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    EXPECT_EQ(receiver.MainPortPath(), paths[0]);

    const int fd = open(paths[1].c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const std::string ask = "$JI\r\n";
    ASSERT_EQ(write(fd, ask.data(), ask.size()), ssize_t(ask.size()));
    CBinDecoder decoder;
    int fixes = 0, replies = 0;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while ((fixes < 3 || replies == 0) && std::chrono::steady_clock::now() < end) {
        pollfd q = {fd, POLLIN, 0};
        if (poll(&q, 1, 50) != 1) continue;
        uint8_t data[4096];
        const ssize_t n = read(fd, data, sizeof data);
        if (n <= 0 || !decoder.Parse(data, size_t(n))) continue;
        fixes += decoder.WasDecoded(kMsgPosition);
        replies += decoder.WasDecoded(kMsgJiReply);
    }
    close(fd);
    // The simulator is stopped while socat still keeps the pty pair alive; only then is the child
    // ended and reaped.
    receiver.Stop();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(err[0]);
    EXPECT_GE(fixes, 3);
    EXPECT_GE(replies, 1);
    EXPECT_EQ(decoder.JiFields()[0], sim::SimEngine::kSerialNumber);
}

}  // namespace
