// What ordinary C++ lets an application do with the library's listeners and
// instances: talk to the library from a static destructor that runs after the
// library's unload, and deregister a listener while one of its callbacks runs,
// then delete it.
#include "DeviceFixture.h"

#include <OrvelVantrik/Display.h>
#include <OrvelVantrik/ImageCapture.h>
#include <OrvelVantrik/Keyboard.h>
#include <OrvelVantrik/Peripherals.h>
#include <OrvelVantrik/Rfid.h>
#include <OrvelVantrik/Scanner.h>
#include <OrvelVantrik/Security.h>
#include <OrvelVantrik/SerialPorts.h>
#include <OrvelVantrik/Trigger.h>
#include <OrvelVantrik/WWAN.h>
#include <OrvelVantrik/WWANVoice.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <memory>

namespace OV = OrvelVantrik;
using namespace std::chrono_literals;

namespace {

// --- Calls after the library's unload, each family in a program of its own -----

struct ClientRun {
    int status = -1;
    std::string output;
};

ClientRun RunLateClient(const std::string& family, const std::string& root)
{
    // The time limit only ends a hung client; the test then fails on its status.
    const std::string cmd = std::string("timeout -k 10 120 ") + LATE_CLIENT + " " + family + " " + root + " 2>&1";
    ClientRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

class LateCalls : public DeviceTest, public testing::WithParamInterface<const char*> {};

TEST_P(LateCalls, AfterTheLibrarysUnloadGiveTheFamilysErrorAndNothingWorse)
{
    const ClientRun r = RunLateClient(GetParam(), root_);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("late calls done"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, LateCalls,
                         testing::Values("serialports", "orientation", "peripherals", "security", "scanner", "keyboard",
                                         "led", "rfid", "imager", "trigger", "wwan", "voice", "remotesockets"));

// --- Deregistration while a callback of the listener runs ------------------------

// What the listeners of one family report. The held listener's first callback
// waits until its deregistration has begun and then a while longer, so that a
// deregistration that does not wait for it returns meanwhile and is seen.
struct Probe {
    bool hold = false;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool deregistering = false;
    bool returned = false;
    int callsAfterReturn = 0;
    bool returnedWhileRunning = false;

    void Called()
    {
        std::unique_lock lock(mutex);
        if (returned)
            callsAfterReturn++;
        calls++;
        changed.notify_all();
        if (!hold || calls > 1)
            return;
        changed.wait_for(lock, 30s, [&] { return deregistering; });
        changed.wait_for(lock, 300ms, [&] { return returned; });
        returnedWhileRunning = returned;
    }
    bool WaitForCalls(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return calls >= n; });
    }
    int Calls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    void Mark(bool Probe::*flag)
    {
        std::lock_guard lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
};

// One family: its listener type, how a listener is registered and deregistered,
// and what makes the family call its listeners (the i-th event).
struct Family {
    const char* name;
    std::function<void()> setUp;
    std::function<void*(Probe&)> make;       // a new listener telling the probe
    std::function<void(void*)> add, remove;  // (de)registration
    std::function<void(void*)> destroy;
    std::function<void(int)> fire;
    std::function<void()> tearDown = [] {};
    bool oneAtATime = false;  // a new listener replaces the last; null removes it
};

template <class L>
Family Make(const char* name, std::function<void()> setUp, std::function<void(L*)> add, std::function<void(L*)> remove,
            std::function<void(int)> fire, std::function<void()> tearDown = [] {})
{
    return Family{name,
                  std::move(setUp),
                  [](Probe& p) -> void* { return new L(&p); },
                  [add](void* l) { add(static_cast<L*>(l)); },
                  [remove](void* l) { remove(static_cast<L*>(l)); },
                  [](void* l) { delete static_cast<L*>(l); },
                  std::move(fire),
                  std::move(tearDown)};
}

struct SerialL : OV::SerialPorts::SerialPortListener {
    Probe* p;
    explicit SerialL(Probe* x) : p(x) {}
    void SerialPortEventCallback(OV::SerialPorts::SerialPortEvent const&) override { p->Called(); }
};
struct OrientationL : OV::Orientation::OrientationListener {
    Probe* p;
    explicit OrientationL(Probe* x) : p(x) {}
    void OrientationEventCallback() override { p->Called(); }
};
struct PeripheralsL : OV::System::Peripherals::PeripheralsEventListener {
    Probe* p;
    explicit PeripheralsL(Probe* x) : p(x) {}
    void PeripheralsEventCallback(OV::System::Peripherals::PeripheralsEventObject const&) override { p->Called(); }
};
struct SecurityL : OV::System::Security::SecurityListener {
    Probe* p;
    explicit SecurityL(Probe* x) : p(x) {}
    void SecurityEventCallback(OV::System::Security::SecurityEvent const&) override { p->Called(); }
};
struct ScannerL final : OV::Scanner::ScannedDataReceiver {
    Probe* p;
    explicit ScannerL(Probe* x) : p(x) {}
    void ScannedDataEventCallback(OV::Scanner::ScannedData const&) override { p->Called(); }
};
struct KeyboardL : OV::Keyboard::KeyboardListener {
    Probe* p;
    explicit KeyboardL(Probe* x) : p(x) {}
    void ModifierKeyCallback(int32_t, int32_t) override { p->Called(); }
};
struct RfidL : OV::RFID::TriggerEventListener {
    Probe* p;
    explicit RfidL(Probe* x) : p(x) {}
    void TriggerEventCallback(uint32_t const&) override { p->Called(); }
};
struct ImagerL final : OV::Scanner::ImageCaptureListener {
    Probe* p;
    explicit ImagerL(Probe* x) : p(x) {}
    void ImageCaptureEventCallback(OV::Scanner::ImageCaptureEvent const&) override { p->Called(); }
};
struct TriggerL : OV::Trigger::TriggerEventConsumer {
    Probe* p;
    explicit TriggerL(Probe* x) : p(x) {}
    void TriggerEventCallback(OV::Trigger::TriggerEvent const&, uint32_t) override { p->Called(); }
};
struct WwanL : OV::WWAN::IndicationsListener {
    Probe* p;
    explicit WwanL(Probe* x) : p(x) {}
    void OnSignalState(_WWAN_SIGNAL_STATE const&) override { p->Called(); }
};
struct CallL : OV::WWAN::VoiceCall::Listener {
    Probe* p;
    explicit CallL(Probe* x) : p(x) {}
    void VoiceCallEvent(unsigned, OV::WWAN::VoiceCallStatus, unsigned) override { p->Called(); }
};
struct ManagerL : OV::WWAN::VoiceCallManager::Listener {
    Probe* p;
    explicit ManagerL(Probe* x) : p(x) {}
    void NewVoiceCall(OV::WWAN::VoiceCall&) override { p->Called(); }
};

// What the rows share: objects a family's listeners hang on.
struct Objects {
    std::unique_ptr<OV::Orientation::OrientationEvents> orientation;
    std::unique_ptr<OV::RFID::ReaderBase> reader;
    std::unique_ptr<OV::Scanner::ImageCaptureDevice> imager;
    OV::Trigger::TriggerControl* trigger = nullptr;
    std::map<void*, std::wstring> consumers;  // each consumer under a name of its own
    std::unique_ptr<OV::WWAN::VoiceCallManager> manager;
    std::unique_ptr<OV::WWAN::VoiceCall> call;
};
Objects g;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

Family OneAtATime(Family f)
{
    f.oneAtATime = true;
    return f;
}

std::vector<Family> Families()
{
    namespace SP = OV::SerialPorts;
    namespace P = OV::System::Peripherals;
    namespace SEC = OV::System::Security;
    namespace SC = OV::Scanner;
    namespace K = OV::Keyboard;
    namespace W = OV::WWAN;
    return {
        Make<SerialL>(
            "serialports",
            [] {
                for (int i : {3, 4}) {
                    OvtSim::PortSpec port;
                    port.index = i;
                    Check(OvtSim::InstallPort(port), "port");
                }
                SP::EnumeratePorts();
            },
            [](SerialL* l) { SP::RegisterSerialPortListener(*l); }, [](SerialL* l) { SP::DeregisterSerialPortListener(*l); },
            [](int i) { Check(i % 2 ? OvtSim::PlugDevice(L"COM3:") : OvtSim::UnplugDevice(L"COM3:"), "plug"); }),
        Make<OrientationL>(
            "orientation", [] { g.orientation = std::make_unique<OV::Orientation::OrientationEvents>(); },
            [](OrientationL* l) { g.orientation->RegisterOrientationListener(l); },
            [](OrientationL* l) { g.orientation->DeregisterOrientationListener(l); },
            [](int i) { Check(OvtSim::RotateDisplay(i % 2 ? 90 : 0), "rotate"); }, [] { g.orientation.reset(); }),
        Make<PeripheralsL>(
            "peripherals", [] {}, [](PeripheralsL* l) { P::RegisterPeripheralsListener(l); },
            [](PeripheralsL* l) { P::DeregisterPeripheralsListener(l); },
            [](int i) { Check(OvtSim::SetDockingStation(i % 2 == 1), "dock"); }),
        Make<SecurityL>(
            "security", [] {}, [](SecurityL* l) { SEC::RegisterNotificationListener(*l); },
            [](SecurityL* l) { SEC::DeregisterNotificationListener(*l); },
            [](int i) { Check(OvtSim::SetSecurityLevel(i % 2 ? 4 : 2), "level"); }),
        Make<ScannerL>(
            "scanner", [] {}, [](ScannerL* l) { SC::RegisterWithScanner(l); }, [](ScannerL* l) { SC::DeregisterWithScanner(l); },
            [](int i) { Check(OvtSim::InjectScanText(11, L"400638133393" + std::to_wstring(i % 10)), "scan"); }),
        Make<KeyboardL>(
            "keyboard", [] {}, [](KeyboardL* l) { K::RegisterKeyboardListener(*l); },
            [](KeyboardL* l) { K::DeregisterKeyboardListener(*l); },
            [](int i) { Check(OvtSim::SetModifierKeyState(1, i % 2 ? 2 : 0), "modifier"); }),
        Make<RfidL>(
            "rfid",
            [] {
                Check(OvtSim::SetRfidEnabled(true) && OvtSim::SetRfidReader(1, true), "reader");
                g.reader.reset(OV::RFID::CreateReaderInstance(L"RFD1:"));
            },
            [](RfidL* l) { g.reader->RegisterTriggerListener(l); }, [](RfidL* l) { g.reader->DeregisterTriggerListener(l); },
            [](int i) { Check(OvtSim::PressTrigger(i % 2 == 1), "trigger"); }, [] { g.reader.reset(); }),
        Make<ImagerL>(
            "imager",
            [] {
                Check(OvtSim::SetImagerPresent(true), "imager");
                g.imager.reset(SC::ImageCaptureDevice::CreateImageCaptureDevice(L"Lumagrex SX5000 ST"));
                g.imager->SetTriggerCaptureState(1);
            },
            [](ImagerL* l) { g.imager->AddListener(l); }, [](ImagerL* l) { g.imager->RemoveListener(l); },
            [](int i) { Check(OvtSim::PressTrigger(i % 2 == 1), "trigger"); }, [] { g.imager.reset(); }),
        Make<TriggerL>(
            "trigger",
            [] {
                g.trigger = OV::Trigger::TriggerControl::Create();
                Check(g.trigger && g.trigger->Open() == 0, "trigger control");
            },
            [](TriggerL* l) {
                const std::wstring name = L"c" + std::to_wstring(g.consumers.size());
                g.consumers[l] = name;
                Check(g.trigger->SetConsumer(name, l) == 0, "consumer");
            },
            // A null consumer removes the name's.
            [](TriggerL* l) { Check(g.trigger->SetConsumer(g.consumers[l], nullptr) == 0, "consumer gone"); },
            [](int i) { Check(g.trigger->PublishEvent({1, i % 2 ? 1u : 2u}) == 0, "publish"); },
            [] { OV::Trigger::TriggerControl::Destroy(g.trigger); }),
        OneAtATime(Make<WwanL>(
            "wwan",
            [] {
                Check(W::WirelessWAN::Initialize() == WwanRequestSuccess &&
                          W::WirelessWAN::SetIndicationsState(true) == WwanRequestSuccess,
                      "modem");
            },
            [](WwanL* l) { Check(W::WirelessWAN::SetIndicationsListener(l) == WwanRequestSuccess, "listener"); },
            [](WwanL*) { Check(W::WirelessWAN::SetIndicationsListener(nullptr) == WwanRequestSuccess, "no listener"); },
            [](int i) { Check(OvtSim::SetWwanValue("Rssi", std::to_wstring(5 + i % 20)), "signal"); },
            [] { W::WirelessWAN::Shutdown(); })),
        Make<CallL>(
            "voice call",
            [] {
                g.manager = std::make_unique<W::VoiceCallManager>();
                g.call = std::make_unique<W::VoiceCall>(W::VoiceCall::DialNumber(L"+4930111222"));
                Check(OvtSim::VoiceAction(L"answer"), "answer");
            },
            [](CallL* l) { g.call->RegisterListener(*l); }, [](CallL* l) { g.call->DeregisterListener(*l); },
            [](int i) {
                if (i % 2)
                    g.manager->HoldActive();
                else
                    g.manager->RetrieveHeld();
            },
            [] {
                g.call.reset();
                g.manager.reset();
            }),
        Make<ManagerL>(
            "voice call manager", [] { g.manager = std::make_unique<W::VoiceCallManager>(); },
            [](ManagerL* l) { g.manager->RegisterListener(*l); }, [](ManagerL* l) { g.manager->DeregisterListener(*l); },
            [](int i) { Check(OvtSim::VoiceAction(L"incoming:+49301112" + std::to_wstring(10 + i)), "ring"); },
            [] {
                OvtSim::VoiceAction(L"hangup");
                g.manager.reset();
            }),
    };
}

class Deregistration : public DeviceTest, public testing::WithParamInterface<int> {};

// A listener deregistered while its callback runs, then deleted: the
// deregistration returns only once that callback has ended, and no callback
// follows, while a second listener goes on hearing the family.
TEST_P(Deregistration, WaitsForTheRunningCallbackAndNoneFollows)
{
    const Family f = Families()[GetParam()];
    SCOPED_TRACE(f.name);
    f.setUp();
    Probe held, witness;
    held.hold = true;
    void* listener = f.make(held);
    void* other = f.make(witness);
    f.add(listener);
    if (!f.oneAtATime)
        f.add(other);

    // Some families tell their listeners before the change returns: the changes
    // are made on a thread of their own, which the held callback would block.
    std::mutex fired;
    int next = 1;
    auto fire = [&](int n) {
        return std::thread([&, n] {
            for (int i = 0; i < n; i++) {
                std::lock_guard lock(fired);
                f.fire(next++);
            }
        });
    };
    std::thread first = fire(3);  // one callback held, the rest queued behind it
    ASSERT_TRUE(held.WaitForCalls(1));
    held.Mark(&Probe::deregistering);
    if (f.oneAtATime)
        f.add(other);  // the witness replaces the held listener
    else
        f.remove(listener);
    held.Mark(&Probe::returned);
    f.destroy(listener);
    first.join();
    EXPECT_FALSE(held.returnedWhileRunning);

    // The family goes on: the witness hears later events, the deleted listener none.
    const int seen = witness.Calls();
    std::thread later = fire(1);
    later.join();
    EXPECT_TRUE(witness.WaitForCalls(seen + 1));
    EXPECT_EQ(held.callsAfterReturn, 0);

    f.remove(other);
    f.destroy(other);
    f.tearDown();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Deregistration, testing::Range(0, 12),
                         [](const testing::TestParamInfo<int>& i) {
                             std::string n = Families()[i.param].name;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

}  // namespace
