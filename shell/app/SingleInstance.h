// One running program per device root: a lock file held for the program's
// life, and a wake-up channel through which a second start asks the running
// program to come to the front before it ends itself.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <string>
#include <thread>

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Result { kFirst, kOtherRunning, kError };
    // hostFolder: the device root on the host. On kOtherRunning the running
    // program has been woken.
    Result Acquire(const std::string& hostFolder, std::string* error = nullptr);
    // Posts `msg` to `hwnd` whenever a second start knocks; stops on destruction.
    void ListenForWakeUps(HWND hwnd, UINT msg);

private:
    void StopListening();
    int lockFd_ = -1;
    int fifoFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread listener_;
};
