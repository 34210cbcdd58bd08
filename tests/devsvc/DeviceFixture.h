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

// This process's threads now. A thread started and joined first brings along the
// helper thread a sanitizer starts with the first thread of the program.
inline int Threads()
{
    static const bool helpers = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helpers;
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        n++;
    return n;
}

// Waits (bounded) until the process has no more than n threads: a thread that has
// ended leaves the list as it goes, joined or not yet.
inline bool ThreadsBackTo(int n, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Threads() > n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Another program changing the device meanwhile: a shell runs 'change' (a command
// of the tool, where $i counts 1 to times) that many times in the background, and
// makes 'done' when it has finished.
inline void ChangeInBackground(const std::string& tool, const std::string& change, int times, const std::string& done)
{
    const std::string script = "(for i in $(seq " + std::to_string(times) + "); do " + tool + " " + change +
                               " >/dev/null 2>&1; done; touch " + done + ") </dev/null >/dev/null 2>&1 &";
    if (std::system(script.c_str()) != 0)
        throw std::runtime_error("cannot start the background changes");
}

// Waits (bounded) for the file, then removes it.
inline bool WaitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(180))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::error_code ec;
    while (!std::filesystem::exists(path, ec)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::filesystem::remove(path, ec);
    return true;
}

// The program ends while another program keeps changing the device (the tool
// running 'change', $i counting, in the background): 'listen' registers a listener
// in a child process, which waits until it hears once and exits with it still
// registered. The end must be clean (no hang, no crash, no sanitizer report).
inline void ExpectCleanExitWhileChanging(const std::string& tool, const std::string& root, const std::string& change,
                                         const std::function<Recorder*()>& listen)
{
    const std::string done = root + ".done";
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this device root
    EXPECT_EXIT(
        {
            Recorder* rec = listen();
            ChangeInBackground(tool, change, 40, done);
            if (!rec->WaitFor(1))
                std::_Exit(3);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(WaitForFile(done));
}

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
