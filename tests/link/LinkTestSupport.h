// Shared pieces of the link tests: a window that collects what it is sent, a
// pump that runs the UI thread until a condition holds, RTCM 2 frames, peers.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "tests/PumpUntil.h"
#include "tests/link/LinkPeers.h"

// Records every UM_* byte delivery it gets.
class CollectorWindow : public Window {
public:
    CollectorWindow() {
        RECT r{0, 0, 10, 10};
        EXPECT_TRUE(CreateWindowObject(L"Collector", L"", 0, 0, r, 0, 0));
    }
    ~CollectorWindow() override { DestroyWindow(GetSafeHwnd()); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg >= 0x700 && msg < 0x800) {
            bytes.append(reinterpret_cast<const char*>(wParam), static_cast<size_t>(lParam));
            ++deliveries;
            largest = std::max(largest, static_cast<size_t>(lParam));
            return 0;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }
    std::string bytes;
    int deliveries = 0;
    size_t largest = 0;
};


inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Distinct loopback TCP ports nobody holds now: the kernel's picks for port 0,
// all held until the last is picked.
inline std::vector<int> FreeLoopbackPorts(int count) {
    std::vector<int> ports, sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        sockets.push_back(fd);
        ports.push_back(ok ? ntohs(a.sin_port) : -1);
    }
    for (int fd : sockets) close(fd);
    return ports;
}
inline int FreeLoopbackPort() { return FreeLoopbackPorts(1)[0]; }

// Whether something accepts connections on the loopback port (within the tests' generous limit).
inline bool WaitForListener(int port) {
    return WaitUntil([&] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return up;
    }, kWaitLimit, std::chrono::milliseconds(50));
}

// A peer program run through the shell ("exec" replaces the shell, so the pid
// is the peer's), ended with SIGTERM and reaped when it goes out of scope.
struct PeerProcess {
    explicit PeerProcess(const std::string& command) {
        pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
            _exit(127);
        }
    }
    // A peer that does not end within five seconds of SIGTERM (str2str now and
    // then waits for its streams for ever) is killed.
    ~PeerProcess() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    pid_t pid = -1;
};

