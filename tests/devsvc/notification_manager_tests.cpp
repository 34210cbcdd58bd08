// The library's device notification manager on the platform's device bus: which
// announcements reach its device list and its listener, and which do not.
#include "devsvc/notifications/DeviceNotificationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ovtsdk::DeviceRecord;

const GUID kOther = {0x5EA10001, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// What the listener heard, "+NAME" for an arrival and "-NAME" for a removal.
struct Heard : ovtsdk::DeviceNotificationListener {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> calls;

    void DeviceArrived(DeviceRecord const& d) override { Add(L"+" + d.name); }
    void DeviceRemoved(DeviceRecord const& d) override { Add(L"-" + d.name); }
    void Add(std::wstring call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        changed.notify_all();
    }
    // Waits for the call at index `from` or later. Bounded: a call that never comes
    // fails the test rather than hanging it.
    bool WaitFor(const std::wstring& call, size_t from)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(calls.begin() + std::min(from, calls.size()), calls.end(), call) != calls.end();
        });
    }
    std::vector<std::wstring> Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        calls.clear();
    }
};

std::vector<std::wstring> Names(ovtsdk::DeviceNotificationManager& m)
{
    std::vector<DeviceRecord> devices;
    m.CopyDevices(devices);
    std::vector<std::wstring> names;
    for (const auto& d : devices)
        names.push_back(d.name);
    return names;
}

void Announce(const wchar_t* name, bool present, const GUID& cls = kSerialPortInterfaceClass)
{
    ASSERT_TRUE(AdvertiseInterface(&cls, name, present ? TRUE : FALSE));
}

// The bus delivers in order, so once a marker's arrival is heard every
// announcement made before it has been handled.
class NotificationManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager_.reset(ovtsdk::CreateDeviceNotificationManager(&heard_));
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override
    {
        manager_.reset();
        // The bus belongs to the process: leave no device present for the next test.
        for (const auto& p : PresentInterfaces())
            AdvertiseInterface(&p.devClass, p.name.c_str(), FALSE);
    }
    // Announces a marker coming and going, and waits until the listener has heard it go.
    void Settle()
    {
        const size_t before = heard_.Calls().size();
        Announce(L"MRK1:", true);
        Announce(L"MRK1:", false);
        ASSERT_TRUE(heard_.WaitFor(L"-MRK1:", before));
    }
    Heard heard_;
    std::unique_ptr<ovtsdk::DeviceNotificationManager> manager_;
};

TEST_F(NotificationManagerTest, ListAndListenerFollowTheAnnouncements)
{
    Announce(L"COM1:", true);  // present before listening: announced with the existing ones
    manager_->StartListening(&kSerialPortInterfaceClass, true);
    manager_->StartListening(&kSerialPortInterfaceClass, true);  // the same class again registers nothing
    Settle();
    EXPECT_EQ(heard_.Calls(), (std::vector<std::wstring>{L"+COM1:", L"+MRK1:", L"-MRK1:"}));
    EXPECT_EQ(Names(*manager_), std::vector<std::wstring>{L"COM1:"});

    // A repeated arrival keeps one record but is heard again; a removal of a
    // device never seen is heard and changes nothing.
    heard_.Clear();
    Announce(L"COM1:", true);
    Announce(L"COM7:", false);
    Announce(L"DSK1:", true, kOther);  // a class nobody listens to
    Settle();
    EXPECT_EQ(heard_.Calls(), (std::vector<std::wstring>{L"+COM1:", L"-COM7:", L"+MRK1:", L"-MRK1:"}));
    EXPECT_EQ(Names(*manager_), std::vector<std::wstring>{L"COM1:"});

    // Stopping a class never started changes nothing; stopping the one started ends the calls.
    manager_->StopListening(&kOther);
    Announce(L"COM2:", true);
    Settle();
    EXPECT_EQ(Names(*manager_), (std::vector<std::wstring>{L"COM1:", L"COM2:"}));
    manager_->StopListening(&kSerialPortInterfaceClass);
    heard_.Clear();
    Announce(L"COM3:", true);
    manager_->StartListening(nullptr, false);  // every class from now on, nothing already present
    Settle();
    EXPECT_EQ(heard_.Calls(), (std::vector<std::wstring>{L"+MRK1:", L"-MRK1:"}));
    Announce(L"DSK1:", true, kOther);
    Settle();
    EXPECT_EQ(Names(*manager_), (std::vector<std::wstring>{L"COM1:", L"COM2:", L"DSK1:"}));
}

TEST_F(NotificationManagerTest, IgnoredNamesReachNeitherTheListNorTheListener)
{
    manager_->StartListening(&kSerialPortInterfaceClass, true);
    Announce(L"COM4:", true);
    Announce(L"COM5:", true);
    Settle();
    ASSERT_EQ(Names(*manager_), (std::vector<std::wstring>{L"COM4:", L"COM5:"}));
    heard_.Clear();

    // Ignoring a present device takes its record away without a call.
    manager_->IgnoreDevice(L"COM4:");
    manager_->IgnoreDevice(L"COM4:");  // kept once
    EXPECT_TRUE(manager_->IsIgnored(L"COM4:"));
    EXPECT_FALSE(manager_->IsIgnored(L"com4:"));  // names compare exactly
    EXPECT_EQ(Names(*manager_), std::vector<std::wstring>{L"COM5:"});
    Announce(L"COM4:", false);
    Announce(L"COM4:", true);
    Settle();
    EXPECT_EQ(heard_.Calls(), (std::vector<std::wstring>{L"+MRK1:", L"-MRK1:"}));
    EXPECT_EQ(Names(*manager_), std::vector<std::wstring>{L"COM5:"});

    // Heard again once it is no longer ignored.
    manager_->UnignoreDevice(L"COM4:");
    EXPECT_FALSE(manager_->IsIgnored(L"COM4:"));
    heard_.Clear();
    Announce(L"COM4:", true);
    Settle();
    EXPECT_EQ(heard_.Calls(), (std::vector<std::wstring>{L"+COM4:", L"+MRK1:", L"-MRK1:"}));
    EXPECT_EQ(Names(*manager_), (std::vector<std::wstring>{L"COM5:", L"COM4:"}));
}

}  // namespace
