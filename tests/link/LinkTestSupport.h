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


// RTCM 2 in the 6-of-8 form, for feeding the decoder and gpsdecode alike.
class Rtcm2Writer {
public:
    // data: the 24-bit data words after the two header words.
    void Message(int type, int station, int zCount, const std::vector<uint32_t>& data, int health = 0) {
        Word((0x66u << 16) | (static_cast<uint32_t>(type) << 10) | static_cast<uint32_t>(station));
        Word((static_cast<uint32_t>(zCount) << 11) | (static_cast<uint32_t>(sequence_) << 8) |
             (static_cast<uint32_t>(data.size()) << 3) | static_cast<uint32_t>(health));
        sequence_ = (sequence_ + 1) & 7;
        for (uint32_t d : data) Word(d);
    }
    // Reference station position in centimetres, message type 3.
    void Type3(int64_t xCm, int64_t yCm, int64_t zCm, int station = 42) {
        const uint32_t x = static_cast<uint32_t>(xCm), y = static_cast<uint32_t>(yCm), z = static_cast<uint32_t>(zCm);
        Message(3, station, 1000, {x >> 8, ((x & 0xFF) << 16) | (y >> 16), ((y & 0xFFFF) << 8) | (z >> 24), z & 0xFFFFFF});
    }
    void Word(uint32_t data) {
        const uint32_t previous = last_ & 3u;  // D29*, D30* of the word before
        const uint32_t sent = (previous & 1u) ? data ^ 0xFFFFFF : data;
        uint32_t word = 0;
        for (uint32_t parity = 0; parity < 64; ++parity) {
            word = (previous << 30) | (sent << 6) | parity;
            if (CRtcm2Decoder::ParityOk(word)) break;
        }
        last_ = word & 0x3F;
        const uint32_t bits30 = word & 0x3FFFFFFF;
        for (int chunk = 4; chunk >= 0; --chunk) {
            uint32_t six = (bits30 >> (chunk * 6)) & 0x3F;  // most significant bits first
            uint32_t reversed = 0;
            for (int b = 0; b < 6; ++b)
                if (six & (1u << b)) reversed |= 1u << (5 - b);
            bytes.push_back(static_cast<char>(0x40 | reversed));
        }
    }
    std::string bytes;

private:
    uint32_t last_ = 0;
    int sequence_ = 0;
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
    ~PeerProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    pid_t pid = -1;
};

// A loopback connection with retries while the peer starts, a caster that runs a script, a whole send.
inline int ConnectTo(int port, int receiveBuffer = 0) {
    int connected = -1;
    WaitUntil([&] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return connected = fd, true;
        close(fd);
        return false;
    }, kWaitLimit, std::chrono::milliseconds(50));
    return connected;
}

// A caster that runs a script: what to answer once the request has arrived.
class ScriptedCaster {
public:
    explicit ScriptedCaster(std::function<void(int client, const std::string& request)> script) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 1);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this, script] {
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
                ++segments;
            }
            script(client, request);
            close(client);
        });
    }
    ~ScriptedCaster() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (thread_.joinable()) thread_.join();
    }
    int port = 0;
    std::atomic<int> segments{0};

private:
    int listener_;
    std::thread thread_;
};

inline void Send(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
