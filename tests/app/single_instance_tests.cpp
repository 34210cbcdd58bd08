/*
 * Exercises the one-program-per-root rule inside a single process, with separate SingleInstance
 * objects standing in for separate program starts. The first to acquire a folder holds it and
 * names a window and message; a later Acquire on that folder is refused and makes that message
 * reach the window.
 */
#include "shell/app/SingleInstance.h"

#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "tests/PumpUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {
class KnockCounter : public Window {
public:
    int knocks = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Must be the same number the test passes to ListenForWakeUps, or no knock is counted.
        if (msg == WM_USER + 5)
            ++knocks;
        return Window::WindowProc(msg, wParam, lParam);
    }
};

std::string TempFolder()
{
    char pattern[] = "/tmp/pelagor_instance_XXXXXX";
    // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
    return mkdtemp(pattern);
}
}  // namespace

TEST(SingleInstance, SecondStartOnTheSameRootKnocksAndLeaves)
{
    const std::string folder = TempFolder();
    KnockCounter window;
    ASSERT_TRUE(window.CreateWindowObject(L"Knock", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0, nullptr));
    {
        // Both objects end with this block, before the last Acquire below.
        SingleInstance first;
        ASSERT_EQ(first.Acquire(folder), SingleInstance::Result::kFirst);
        first.ListenForWakeUps(window.GetSafeHwnd(), WM_USER + 5);

        SingleInstance second;
        EXPECT_EQ(second.Acquire(folder), SingleInstance::Result::kOtherRunning);
        // The knock is seen only once messages are pumped.
        EXPECT_TRUE(PumpUntil([&] { return window.knocks > 0; }));
        EXPECT_EQ(window.knocks, 1);
    }
    // The lock goes with the program: the next start is the first again.
    SingleInstance later;
    EXPECT_EQ(later.Acquire(folder), SingleInstance::Result::kFirst);
    std::filesystem::remove_all(folder);
}

TEST(SingleInstance, DifferentRootsRunSideBySide)
{
    const std::string a = TempFolder(), b = TempFolder();
    SingleInstance first, second;
    EXPECT_EQ(first.Acquire(a), SingleInstance::Result::kFirst);
    EXPECT_EQ(second.Acquire(b), SingleInstance::Result::kFirst);
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

TEST(SingleInstance, UnusableRootIsAnError)
{
    SingleInstance one;
    std::string error;
    EXPECT_EQ(one.Acquire("/nonexistent/pelagor/root", &error), SingleInstance::Result::kError);
    EXPECT_FALSE(error.empty());
}
