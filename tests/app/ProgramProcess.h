// The Pelagor executable started as a child process of a test, with its
// standard error (and output, in "<errPath>.out") kept in files.
#pragma once

#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct Child {
    pid_t pid = -1;
    std::string errPath;
};

// Every program gets a position server port of its own: programs of other
// test runs on this host may hold the program's usual one.
// `environment`: NAME=VALUE entries added to the test's own.
inline Child Spawn(const std::vector<std::string>& args, const std::string& errPath, int positionPort = FreeLoopbackPort(),
                   const std::vector<std::string>& environment = {})
{
    std::vector<char*> argv;
    std::string binary = PELAGOR_APP_BINARY;
    argv.push_back(binary.data());
    // The built-in simulator runs on a fixed epoch, never on the hour the test runs at.
    std::vector<std::string> copy = args;
    copy.insert(copy.end(), {"--sim-epoch", "2025-12-12T00:40:00", "--position-port", std::to_string(positionPort)});
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, (errPath + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Child c;
    c.errPath = errPath;
    std::vector<std::string> envCopy = environment;
    std::vector<char*> env;
    for (auto& e : envCopy)
        env.push_back(e.data());
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&c.pid, binary.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

// Exit code, or -1 when the child is still running after `seconds`.
inline int WaitFor(const Child& c, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}


// The program started with --drive: commands go to its standard input, and each
// answer line is waited for (a generous bound, never a fixed pause). Ended
// (killed) with the object if it still runs.
class DrivenProgram {
public:
    DrivenProgram(const std::string& root, const std::string& errPath, const std::vector<std::string>& extra = {})
        : errPath_(errPath)
    {
        // A program that ended must not end the test with it.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = {"--root", root, "--headless", "--drive"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--sim-epoch", "2025-12-12T00:40:00", "--position-port",
                                 std::to_string(FreeLoopbackPort())});
        std::string binary = PELAGOR_APP_BINARY;
        std::vector<char*> argv{binary.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toProgram_ = in[1];
        fromProgram_ = out[0];
    }
    ~DrivenProgram()
    {
        if (toProgram_ >= 0)
            close(toProgram_);
        if (fromProgram_ >= 0)
            close(fromProgram_);
        if (pid_ > 0 && WaitFor(Child{pid_, errPath_}, 0) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // The end of the commands: the program ends.
    void CloseInput()
    {
        close(toProgram_);
        toProgram_ = -1;
    }
    // The answer line to `command`, or "no answer: ..." when none came within `seconds`.
    std::string Ask(const std::string& command, double seconds = 120)
    {
        if (!Send(command))
            return "no answer: the program does not read";
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const size_t eol = buffer_.find('\n');
            if (eol != std::string::npos) {
                std::string answer = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return "no answer: none within " + std::to_string(seconds) + " s to " + command;
            pollfd p{fromProgram_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) != 1)
                continue;
            char chunk[4096];
            const ssize_t n = read(fromProgram_, chunk, sizeof chunk);
            if (n <= 0)
                return "no answer: the program ended (" + command + ")";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // The command answered "ok"; its payload in *payload.
    ::testing::AssertionResult Ok(const std::string& command, std::string* payload = nullptr, double seconds = 120)
    {
        const std::string answer = Ask(command, seconds);
        if (answer == "ok" || answer.rfind("ok ", 0) == 0) {
            if (payload)
                *payload = answer.size() > 3 ? answer.substr(3) : std::string();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << command << " -> " << answer << "\n" << Errors();
    }
    // Exit code after the program ends by itself (-1: still running after `seconds`).
    int WaitForExit(double seconds)
    {
        const int code = WaitFor(Child{pid_, errPath_}, seconds);
        if (code != -1)
            pid_ = -1;
        return code;
    }
    std::string Errors() const { return "program's standard error:\n" + ReadAll(errPath_); }
    // Sends a command without waiting for its answer.
    bool Send(const std::string& command)
    {
        const std::string line = command + "\n";
        return write(toProgram_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // kill -9, as a flat battery or a pulled one would end it.
    void Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int toProgram_ = -1, fromProgram_ = -1;
    std::string errPath_, buffer_;
};
