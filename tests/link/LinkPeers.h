// Peers of the link tests that need no test framework (the benchmarks use
// them too): RTCM 2 frames, and a loopback caster that runs a script.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "receiver/link/Rtcm2Decoder.h"
#include "tests/Waiting.h"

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

// A loopback connection with retries while the peer starts.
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
