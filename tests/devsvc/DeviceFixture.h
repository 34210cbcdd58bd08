// Each test gets a fresh simulated handheld in a temporary device root. The library
// is reached only through its public headers; the device is changed through the
// simulator's control panel, as a person would with the ovtdevice tool.
//
// Like the handheld's own libraries, ours find their drivers and read the device's
// switches once per process, so each test runs in a process of its own (ctest runs
// them so); a whole binary run at once sees the first test's device in the later ones.
#pragma once

#include "OvtSdkSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a call throws ("no exception" when it returns).
inline std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// The device status a call throws as OvtSdkError (0: none; 1: another exception).
inline unsigned long StatusOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OvtSdkError& e) {
        return e.Status();
    } catch (...) {
        return 1;
    }
    return 0;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ovtdeviceXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        OvtSim::SetDeviceRoot(root_);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string root_;
};

// Collects what a listener is told, with the thread it was told on.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> events;  // "+COM3:" attached, "-COM3:" detached
    std::vector<std::thread::id> threads;

    void Add(std::wstring e)
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    // Bounded: a missing event fails the test instead of hanging it.
    bool WaitFor(size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return events.size() >= count; });
    }
    bool WaitForEvent(const std::wstring& e, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return std::find(events.begin(), events.end(), e) != events.end(); });
    }
    std::vector<std::wstring> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }
};

// The status a device operation failed with (OvtSdkError); 0 when it did not throw.
inline unsigned long ThrownStatus(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OvtSdkError& e) {
        return e.Status();
    }
    return 0;
}

namespace devtest {
// What f threw as E ("no exception", or "other exception: ..." for another type).
template <class E>
std::string Thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "no exception";
}
}  // namespace devtest
