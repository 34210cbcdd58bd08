// Event values copy deeply and keep their type; the lock wrapper nests and excludes.
#include <OrvelVantrik/Events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>

using namespace OrvelVantrik;
using namespace OrvelVantrik::SerialPorts;

// Checks that port events survive copying and assignment with their own type and fields, and that
// one CriticalSectionLock lets its owner enter again while it keeps a second thread out until each
// Enter has had its Leave.
TEST(DeviceEvents, CopiesKeepTypeAndFields)
{
    const AttachedEvent attached(L"COM3:");
    const AttachedEvent copy(attached);
    const SerialPortEvent& asBase = copy;
    EXPECT_EQ(typeid(asBase), typeid(AttachedEvent));
    EXPECT_EQ(copy.GetSourcePort(), attached.GetSourcePort());

    LocationChangeEvent moved(L"COM1:", PortLocationCradle);
    moved = LocationChangeEvent(L"\\$device\\COM12:", PortLocationTether);
    EXPECT_EQ(moved.GetSourcePort(), L"\\$device\\COM12:");
    EXPECT_EQ(moved.GetSerialPortLocation(), PortLocationTether);

    DetachedEvent gone(L"GPD2:");
    gone = DetachedEvent(L"BSP4:");
    EXPECT_EQ(gone.GetSourcePort(), L"BSP4:");
}

TEST(DeviceEvents, CriticalSectionLockExcludesOtherThreadsAndNests)
{
    Utility::CriticalSectionLock lock;
    int shared = 0;
    lock.Enter();
    lock.Enter();  // the same thread may enter again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Enter();
        entered = true;
        shared++;
        lock.Leave();
    });
    // Written while this thread still holds the lock twice, so the other thread's increment must
    // come later: 10, then 11. Had that thread got in first, the final value would be 10.
    shared = 10;
    EXPECT_FALSE(entered.load());
    lock.Leave();
    EXPECT_FALSE(entered.load());  // still held once
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(shared, 11);
}
