// The Pelagor executable started as a child process of a test, with its
// standard error (and output, in "<errPath>.out") kept in files.
#pragma once

#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

