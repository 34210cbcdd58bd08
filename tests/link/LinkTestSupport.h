// Shared pieces of the link tests: a window that collects what it is sent, a
// pump that runs the UI thread until a condition holds, RTCM 2 frames, peers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "receiver/link/Rtcm2Decoder.h"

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

// Runs the calling thread's messages until done() or the time is up (real time).
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        PumpUntilIdle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    PumpUntilIdle();
    return done();
}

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
