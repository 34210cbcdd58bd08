// Serial ports: the table built from the driver keys, its failures, and the
// listeners told of ports that come and go, on the library's own thread.
#include "DeviceFixture.h"

#include <OrvelVantrik/SerialPorts.h>

#include <atomic>
#include <functional>
#include <stdexcept>

using namespace OrvelVantrik::SerialPorts;

namespace {

struct RecordingListener : SerialPortListener {
    Recorder* recorder;
    explicit RecordingListener(Recorder* r) : recorder(r) {}
    void SerialPortEventCallback(SerialPortEvent const& e) override
    {
        const bool attached = dynamic_cast<AttachedEvent const*>(&e) != nullptr;
        recorder->Add((attached ? L"+" : L"-") + e.GetSourcePort());
    }
};

void Install(OvtSim::PortSpec spec, bool present)
{
    ASSERT_TRUE(OvtSim::InstallPort(spec));
    if (present) {
        ASSERT_TRUE(OvtSim::PlugDevice(OvtSim::PortName(spec.prefix, spec.index)));
    }
}

}  // namespace

class SerialPortsTest : public DeviceTest {};

TEST_F(SerialPortsTest, TableFromDriverKeysAndPresentPorts)
{
    OvtSim::PortSpec com1;
    com1.index = 1;
    com1.friendlyName = L"Cradle port";
    com1.location = 3;
    Install(com1, true);
    OvtSim::PortSpec com2;
    com2.index = 2;
    Install(com2, true);
    OvtSim::PortSpec hidden;  // kept from applications
    hidden.index = 3;
    hidden.sdkList = 0;
    Install(hidden, true);
    OvtSim::PortSpec early;  // same index under an earlier root: the later root wins
    early.prefix = L"GPD";
    early.index = 4;
    early.root = L"Drivers\\OrvelVantrik";
    Install(early, false);
    OvtSim::PortSpec later;
    later.index = 4;
    later.friendlyName = L"Later root";
    Install(later, true);
    OvtSim::PortSpec absent;  // a driver key without a device
    absent.index = 5;
    Install(absent, false);
    OvtSim::PortSpec bsp;  // BSP ports pass the check without being opened
    bsp.prefix = L"BSP";
    bsp.index = 7;
    Install(bsp, false);
    OvtSim::PortSpec high;
    high.index = 12;
    Install(high, true);

    const std::vector<std::wstring> ports = EnumeratePorts();
    std::vector<std::wstring> sorted = ports;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"BSP7:", L"COM1:", L"COM2:", L"COM4:", L"\\$device\\COM12:"}));

    struct Row {
        const wchar_t* port;
        const wchar_t* description;
        PortLocation location;
    };
    for (const Row& r : {Row{L"COM1:", L"Cradle port", PortLocationCradle},
                         Row{L"COM2:", L"Standard serial port", PortLocationBuiltIn},
                         Row{L"COM4:", L"Later root", PortLocationBuiltIn},
                         Row{L"BSP7:", L"Standard serial port", PortLocationBuiltIn},
                         Row{L"\\$device\\COM12:", L"Standard serial port", PortLocationBuiltIn}}) {
        SCOPED_TRACE(testing::Message() << std::string(r.port, r.port + std::wcslen(r.port)));
        EXPECT_EQ(GetPortDescription(r.port), r.description);
        EXPECT_EQ(GetPortLocation(r.port), r.location);
    }
    EXPECT_FALSE(DeviceSerialPortsChangeLocation());
    EXPECT_FALSE(DeviceSerialPortChangesLocation(L"COM1:"));
}

TEST_F(SerialPortsTest, FailuresAreTheirExceptionsAndSentences)
{
    OvtSim::PortSpec absent;
    absent.index = 5;
    Install(absent, false);
    Recorder rec;
    RecordingListener registered(&rec), stranger(&rec);
    RegisterSerialPortListener(registered);

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* type;
        const char* sentence;
    };
    const Case cases[] = {
        {"description of a port without device", [] { GetPortDescription(L"COM5:"); }, "runtime", "Invalid port."},
        {"location of an unknown port", [] { GetPortLocation(L"COM9:"); }, "runtime", "Invalid port."},
        {"description of a name no driver has", [] { GetPortDescription(L"XYZ0:"); }, "runtime", "Invalid port."},
        {"second registration", [&] { RegisterSerialPortListener(registered); }, "invalid",
         "A serial port listener may only be registered once."},
        {"deregistering a stranger", [&] { DeregisterSerialPortListener(stranger); }, "invalid",
         "The specified serial port listener was not registered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(c.type, "invalid");
            EXPECT_STREQ(e.what(), c.sentence);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(c.type, "runtime");
            EXPECT_STREQ(e.what(), c.sentence);
        }
    }
    DeregisterSerialPortListener(registered);
    EXPECT_THROW(DeregisterSerialPortListener(registered), std::invalid_argument);
}

TEST_F(SerialPortsTest, ListenersHearArrivalsAndRemovalsInOrderOnTheLibraryThread)
{
    OvtSim::PortSpec com1;
    com1.index = 1;
    Install(com1, true);
    OvtSim::PortSpec hidden;
    hidden.index = 3;
    hidden.sdkList = 0;
    Install(hidden, false);

    Recorder rec;
    RecordingListener listener(&rec);
    RegisterSerialPortListener(listener);
    ASSERT_TRUE(rec.WaitFor(1));  // the ports found at discovery arrive first
    EXPECT_EQ(rec.Events()[0], L"+COM1:");

    // Neither a port kept from applications nor a device that is no port is told.
    ASSERT_TRUE(OvtSim::PlugDevice(L"COM3:"));
    ASSERT_TRUE(OvtSim::PlugDevice(L"USB1:"));
    // A port that comes, goes and comes back is told in that order.
    ASSERT_TRUE(OvtSim::PlugDevice(L"COM6:"));
    ASSERT_TRUE(OvtSim::UnplugDevice(L"COM6:"));
    ASSERT_TRUE(OvtSim::PlugDevice(L"COM6:"));
    ASSERT_TRUE(OvtSim::UnplugDevice(L"COM1:"));
    ASSERT_TRUE(OvtSim::PlugDevice(L"COM15:"));
    ASSERT_TRUE(rec.WaitFor(6));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"+COM1:", L"+COM6:", L"-COM6:", L"+COM6:", L"-COM1:",
                                                        L"+\\$device\\COM15:"}));
    for (auto id : rec.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    std::vector<std::wstring> ports = EnumeratePorts();
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<std::wstring>{L"COM6:", L"\\$device\\COM15:"}));

    DeregisterSerialPortListener(listener);
    // Once the last listener is gone nothing more is told; a new one starts afresh.
    Recorder later;
    RecordingListener second(&later);
    ASSERT_TRUE(OvtSim::UnplugDevice(L"COM6:"));
    RegisterSerialPortListener(second);
    ASSERT_TRUE(OvtSim::PlugDevice(L"COM8:"));
    ASSERT_TRUE(later.WaitForEvent(L"+COM8:"));
    DeregisterSerialPortListener(second);
    EXPECT_EQ(rec.Events().size(), 6u);
}

// Listeners come and go from many threads while ports come and go; a listener
// also removes itself from inside its callback. Nobody is called after its
// removal returned, nobody on the thread that registered it, and nothing hangs.
TEST_F(SerialPortsTest, ListenersAddedAndRemovedFromManyThreadsWhileEventsFly)
{
    struct Guarded : SerialPortListener {
        std::atomic<bool> registered{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> calls{0};
        std::atomic<std::thread::id> owner{};
        void SerialPortEventCallback(SerialPortEvent const&) override
        {
            calls++;
            if (!registered.load() || owner.load() == std::this_thread::get_id())
                lateCalls++;
        }
    };
    struct SelfRemoving : SerialPortListener {
        std::atomic<int> calls{0};
        std::atomic<bool> removed{false};
        void SerialPortEventCallback(SerialPortEvent const&) override
        {
            calls++;
            if (!removed.exchange(true))
                DeregisterSerialPortListener(*this);
        }
    };

    std::atomic<bool> done{false};
    std::thread plugger([&] {
        for (int i = 0; i < 60; i++) {
            const std::wstring port = L"COM" + std::to_wstring(1 + i % 4) + L":";
            OvtSim::PlugDevice(port);
            OvtSim::UnplugDevice(port);
        }
        done = true;
    });
    SelfRemoving self;
    RegisterSerialPortListener(self);
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<Guarded>> listeners;
    for (int t = 0; t < 6; t++)
        listeners.push_back(std::make_unique<Guarded>());
    for (int t = 0; t < 6; t++)
        workers.emplace_back([&, t] {
            Guarded& l = *listeners[t];
            l.owner = std::this_thread::get_id();
            for (int round = 0; round < 15; round++) {
                l.registered = true;
                RegisterSerialPortListener(l);
                std::this_thread::yield();
                DeregisterSerialPortListener(l);
                l.registered = false;
            }
        });
    for (auto& w : workers)
        w.join();
    plugger.join();
    EXPECT_TRUE(done.load());
    for (auto& l : listeners)
        EXPECT_EQ(l->lateCalls.load(), 0);
    // The self-removing listener was removed exactly once, from its own callback, if it heard anything.
    if (self.calls.load() == 0)
        DeregisterSerialPortListener(self);
    EXPECT_LE(self.calls.load(), 1);
}

// The process ends (the library unloads) while its notification threads run and
// the last plugs are still on their way to the listener: the end is clean, with
// no hang and no crash.
TEST_F(SerialPortsTest, ProcessEndsCleanlyWhileLibraryThreadsRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Recorder rec;
            static RecordingListener listener(&rec);
            RegisterSerialPortListener(listener);
            std::thread plugger([] {
                for (int i = 0; i < 40; i++) {
                    OvtSim::PlugDevice(L"COM" + std::to_wstring(1 + i % 3) + L":");
                    OvtSim::UnplugDevice(L"COM" + std::to_wstring(1 + i % 3) + L":");
                }
            });
            if (!rec.WaitFor(3))
                std::_Exit(3);
            plugger.join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
