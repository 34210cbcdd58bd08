// What ordinary C++ lets an application do with the library's listeners and
// instances: talk to the library from a static destructor that runs after the
// library's unload, and deregister a listener while one of its callbacks runs,
// then delete it.
#include "DeviceFixture.h"
#include "tests/Waiting.h"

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
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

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
    // Run (outside the probe's lock) by the first callback only.
    std::function<void()> action;
    bool acting = false, acted = false, entered = false;
    std::thread::id thread;  // the first callback's

    void Called()
    {
        std::function<void()> act;
        {
            std::lock_guard lock(mutex);
            if (!entered)
                thread = std::this_thread::get_id();
            entered = true;
            changed.notify_all();
            if (action && !acting) {
                acting = true;
                act = action;
            }
        }
        Count();
        if (act) {
            act();
            Mark(&Probe::acted);
        }
    }
    void Count()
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
    // Whether the action, once begun, has come to its end (bounded).
    bool ActionEnded()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kWaitLimit, [&] { return !acting || acted; });
    }
    bool WaitFor(bool Probe::*flag)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kWaitLimit, [&] { return this->*flag; });
    }
    bool Is(bool Probe::*flag)
    {
        std::lock_guard lock(mutex);
        return this->*flag;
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
    bool ownThreads = false;  // each listener is called on a thread of its own
    // Its callbacks hold the simulated device's mailbox thread, which carries
    // other families' events too (the scanner's are sent from it and waited for,
    // the trigger consumers' run on it).
    bool holdsDeviceThread = false;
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
    int nextConsumer = 0;
    std::mutex consumersLock;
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

Family HoldsDeviceThread(Family f)
{
    f.holdsDeviceThread = true;
    return f;
}

Family OwnThreads(Family f)
{
    f.ownThreads = true;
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
        HoldsDeviceThread(Make<ScannerL>(
            "scanner", [] {}, [](ScannerL* l) { SC::RegisterWithScanner(l); }, [](ScannerL* l) { SC::DeregisterWithScanner(l); },
            [](int i) { Check(OvtSim::InjectScanText(11, L"400638133393" + std::to_wstring(i % 10)), "scan"); })),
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
        HoldsDeviceThread(Make<TriggerL>(
            "trigger",
            [] {
                g.trigger = OV::Trigger::TriggerControl::Create();
                Check(g.trigger && g.trigger->Open() == 0, "trigger control");
            },
            [](TriggerL* l) {
                std::wstring name;
                {
                    std::lock_guard lock(g.consumersLock);
                    name = L"c" + std::to_wstring(g.nextConsumer++);
                    g.consumers[l] = name;
                }
                Check(g.trigger->SetConsumer(name, l) == 0, "consumer");
            },
            // A null consumer removes the name's.
            [](TriggerL* l) {
                std::wstring name;
                {
                    std::lock_guard lock(g.consumersLock);
                    name = g.consumers[l];
                }
                Check(g.trigger->SetConsumer(name, nullptr) == 0, "consumer gone");
            },
            [](int i) { Check(g.trigger->PublishEvent({1, i % 2 ? 1u : 2u}) == 0, "publish"); },
            [] { OV::Trigger::TriggerControl::Destroy(g.trigger); })),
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
        OwnThreads(Make<CallL>(
            "voice call",
            [] {
                g.manager = std::make_unique<W::VoiceCallManager>();
                g.call = std::make_unique<W::VoiceCall>(W::VoiceCall::DialNumber(L"+4930111222"));
                Check(OvtSim::VoiceAction(L"answer"), "answer");
            },
            [](CallL* l) { g.call->RegisterListener(*l); }, [](CallL* l) { g.call->DeregisterListener(*l); },
            // The call goes on hold and back, whatever it was before.
            [](int) {
                if (g.call->GetStatus() == W::VoiceCallHeld)
                    g.manager->RetrieveHeld();
                else
                    g.manager->HoldActive();
            },
            [] {
                g.call.reset();
                g.manager.reset();
            })),
        OwnThreads(Make<ManagerL>(
            "voice call manager", [] { g.manager = std::make_unique<W::VoiceCallManager>(); },
            [](ManagerL* l) { g.manager->RegisterListener(*l); }, [](ManagerL* l) { g.manager->DeregisterListener(*l); },
            [](int i) { Check(OvtSim::VoiceAction(L"incoming:+49301112" + std::to_wstring(10 + i)), "ring"); },
            [] {
                OvtSim::VoiceAction(L"hangup");
                g.manager.reset();
            })),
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

// A test's name from its family's, spaces made underscores.
std::string FamilyTestName(const testing::TestParamInfo<int>& i)
{
    std::string n = Families()[i.param].name;
    for (char& c : n)
        if (c == ' ')
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Deregistration, testing::Range(0, 12), FamilyTestName);


// --- Callbacks that change the family's listeners --------------------------------

// A deregistration that hangs leaves the process unable to end: the test says so
// and ends it.
void EndUnless(bool ok, const std::string& what)
{
    if (ok)
        return;
    ADD_FAILURE() << what;
    std::fflush(stdout);
    std::_Exit(1);
}

enum class Change { DeregistersItself, DeregistersTheOther, RegistersAnother };

class CallbackChanges : public DeviceTest, public testing::WithParamInterface<std::tuple<int, Change>> {};

// Each change made from inside a callback returns; a listener deregistered
// there hears nothing once its deregistration returned, and the family goes on.
// Two listeners that deregister each other do so at once where each has a
// thread of its own: each callback waits until the other one runs.
TEST_P(CallbackChanges, ReturnAndTheFamilyGoesOn)
{
    const Family f = Families()[std::get<0>(GetParam())];
    const Change change = std::get<1>(GetParam());
    SCOPED_TRACE(f.name);
    if (f.oneAtATime && change == Change::DeregistersTheOther)
        GTEST_SKIP() << "one listener at a time";
    f.setUp();
    Probe a, b, added, witness;
    void* la = f.make(a);
    void* lb = f.make(b);
    void* lc = f.make(added);
    void* lw = f.make(witness);
    auto both = [&](Probe& other) { return f.ownThreads ? other.WaitFor(&Probe::entered) : true; };
    switch (change) {
    case Change::DeregistersItself:
        a.action = [&] {
            if (f.oneAtATime)
                f.add(lw);  // the witness takes the listener's place
            else
                f.remove(la);
            a.Mark(&Probe::returned);
        };
        break;
    case Change::DeregistersTheOther:
        a.action = [&] {
            EXPECT_TRUE(both(b));
            f.remove(lb);
            b.Mark(&Probe::returned);
        };
        b.action = [&] {
            EXPECT_TRUE(both(a));
            f.remove(la);
            a.Mark(&Probe::returned);
        };
        break;
    case Change::RegistersAnother:
        a.action = [&] { f.add(lc); };
        break;
    }
    f.add(la);
    if (change == Change::DeregistersTheOther)
        f.add(lb);
    if (!f.oneAtATime)
        f.add(lw);

    // Some families tell their listeners before the change returns.
    std::thread first([&] { f.fire(1); });
    EndUnless(WaitUntil([&] { return a.Is(&Probe::entered) || b.Is(&Probe::entered); }), "no callback came");
    if (f.ownThreads && change == Change::DeregistersTheOther)
        EndUnless(a.WaitFor(&Probe::entered) && b.WaitFor(&Probe::entered), "not both called");
    EndUnless(a.ActionEnded() && b.ActionEnded(), "a change made inside a callback did not return");
    first.join();

    // Later events reach who is registered, and no one deregistered.
    switch (change) {
    case Change::DeregistersItself:
    case Change::DeregistersTheOther: {
        const int seen = witness.Calls();
        std::thread later([&] { f.fire(2); });
        later.join();
        EXPECT_TRUE(witness.WaitForCalls(seen + 1));
        EXPECT_EQ(a.callsAfterReturn, 0);
        EXPECT_EQ(b.callsAfterReturn, 0);
        if (change == Change::DeregistersTheOther) {
            EXPECT_TRUE(a.Is(&Probe::returned) || b.Is(&Probe::returned));
        }
        // What is still registered leaves the ordinary way.
        for (auto [probe, l] : {std::pair{&a, la}, std::pair{&b, lb}}) {
            if (change == Change::DeregistersTheOther && !probe->Is(&Probe::returned))
                f.remove(l);
        }
        break;
    }
    case Change::RegistersAnother: {
        std::thread later([&] { f.fire(2); });
        later.join();
        EXPECT_TRUE(added.WaitForCalls(1));
        if (!f.oneAtATime) {
            f.remove(la);
            f.remove(lc);
        }
        break;
    }
    }
    if (f.oneAtATime)
        f.remove(nullptr);
    else
        f.remove(lw);
    for (void* l : {la, lb, lc, lw})
        f.destroy(l);
    f.tearDown();
}

std::string ChangeName(const testing::TestParamInfo<std::tuple<int, Change>>& i)
{
    std::string n = Families()[std::get<0>(i.param)].name;
    for (char& c : n)
        if (c == ' ')
            c = '_';
    switch (std::get<1>(i.param)) {
    case Change::DeregistersItself: return n + "_deregisters_itself";
    case Change::DeregistersTheOther: return n + "_deregisters_the_other";
    case Change::RegistersAnother: return n + "_registers_another";
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CallbackChanges,
                         testing::Combine(testing::Range(0, 12),
                                          testing::Values(Change::DeregistersItself, Change::DeregistersTheOther,
                                                          Change::RegistersAnother)),
                         ChangeName);


// --- Listeners of two families that deregister each other ----------------------

// Two families, and whether the listeners under test are their families' last.
struct Pair {
    int x, y;
    bool last;
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.x << " and " << p.y << (p.last ? ", the last listeners" : "");
}

class CrossFamily : public DeviceTest, public testing::WithParamInterface<Pair> {};

// Sets a family up; a device just plugged in is announced a moment later, so a
// family whose device is not there yet is set up again.
std::string SetUpFamily(const Family& f)
{
    std::string failed;
    WaitUntil([&] {
        failed = MessageOf(f.setUp);
        return failed == "no exception";
    });
    return failed;
}

// A listener of one family deregisters a listener of another from its callback
// while that one's callback, on the other family's thread, deregisters the first:
// both return, neither is called once its deregistration returned, and both
// families go on, also when the two were their families' last listeners (whose
// going ends a family's threads). Families whose events come on one thread never
// have their callbacks running at once: the pair is skipped.
TEST_P(CrossFamily, ListenersDeregisteringEachOtherFromTheirCallbacksReturn)
{
    const std::vector<Family> all = Families();
    const Family& x = all[GetParam().x];
    const Family& y = all[GetParam().y];
    SCOPED_TRACE(std::string(x.name) + " and " + y.name);
    ASSERT_EQ(SetUpFamily(x), "no exception");
    ASSERT_EQ(SetUpFamily(y), "no exception");

    // A witness in each family shows the thread the family calls on (a family that
    // takes one listener at a time gets the listener under test in its place).
    Probe wx, wy, a, b, lx, ly;
    void* witnessX = x.make(wx);
    void* witnessY = y.make(wy);
    for (auto [f, w, p] : {std::tuple{&x, witnessX, &wx}, std::tuple{&y, witnessY, &wy}}) {
        f->add(w);
        std::thread t([family = f] { family->fire(1); });
        const bool heard = p->WaitForCalls(1);
        t.join();
        ASSERT_TRUE(heard) << f->name;
    }
    const bool meet = (x.ownThreads || y.ownThreads || wx.thread != wy.thread) &&
                      !(x.holdsDeviceThread && y.holdsDeviceThread);

    void* la = x.make(a);
    void* lb = y.make(b);
    void* laterX = x.make(lx);
    void* laterY = y.make(ly);
    bool laterAdded = false, witnessesIn = true;
    auto cleanUp = [&] {
        for (auto [f, w, later] : {std::tuple{&x, witnessX, laterX}, std::tuple{&y, witnessY, laterY}}) {
            if (f->oneAtATime || witnessesIn)
                f->remove(f->oneAtATime ? nullptr : w);
            if (!f->oneAtATime && laterAdded)
                f->remove(later);
        }
        for (auto [f, ls] : {std::pair{&x, std::vector{witnessX, la, laterX}}, std::pair{&y, std::vector{witnessY, lb, laterY}}})
            for (void* l : ls)
                f->destroy(l);
        y.tearDown();
        x.tearDown();
    };
    if (!meet) {
        cleanUp();
        GTEST_SKIP() << "one thread calls both families, or holds what the other's events pass";
    }

    if (GetParam().last) {
        for (auto [f, w] : {std::pair{&x, witnessX}, std::pair{&y, witnessY}})
            if (!f->oneAtATime)
                f->remove(w);
        witnessesIn = false;
    }
    a.action = [&] {
        EXPECT_TRUE(b.WaitFor(&Probe::entered));
        y.remove(lb);
        b.Mark(&Probe::returned);
    };
    b.action = [&] {
        EXPECT_TRUE(a.WaitFor(&Probe::entered));
        x.remove(la);
        a.Mark(&Probe::returned);
    };
    x.add(la);
    y.add(lb);
    // Some families tell their listeners before the change returns. The first
    // family's callback runs before the second family's event is made: the
    // simulated device hands several families their events on one thread of its
    // own, which a callback of a family that holds it would hold with the other
    // event; such a family goes second.
    const bool yFirst = x.holdsDeviceThread;
    std::thread firstX, firstY;
    (yFirst ? firstY : firstX) = std::thread([&, yFirst] { (yFirst ? y : x).fire(2); });
    EndUnless((yFirst ? b : a).WaitFor(&Probe::entered), "not called");
    (yFirst ? firstX : firstY) = std::thread([&, yFirst] { (yFirst ? x : y).fire(2); });
    EndUnless((yFirst ? a : b).WaitFor(&Probe::entered), "not both called");
    EndUnless(a.ActionEnded() && b.ActionEnded(), "deregistrations made in two families' callbacks did not return");
    firstX.join();
    firstY.join();

    // Both families go on: a listener registered now hears them, the two
    // deregistered ones nothing more.
    laterAdded = true;
    for (auto [f, later, p] : {std::tuple{&x, laterX, &lx}, std::tuple{&y, laterY, &ly}}) {
        f->add(later);
        std::thread t([family = f] { family->fire(3); });
        EXPECT_TRUE(p->WaitForCalls(1)) << f->name;
        t.join();
    }
    EXPECT_EQ(a.callsAfterReturn, 0);
    EXPECT_EQ(b.callsAfterReturn, 0);
    cleanUp();
}

std::vector<Pair> FamilyPairs()
{
    std::vector<Pair> pairs;
    const int n = static_cast<int>(Families().size());
    for (bool last : {false, true})
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++)
                pairs.push_back({i, j, last});
    return pairs;
}

std::string PairName(const testing::TestParamInfo<Pair>& i)
{
    std::string n = std::string(Families()[i.param.x].name) + "_and_" + Families()[i.param.y].name +
                    (i.param.last ? "_last_listeners" : "");
    for (char& c : n)
        if (c == ' ')
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, CrossFamily, testing::ValuesIn(FamilyPairs()), PairName);


// --- First registrations from several threads at once ---------------------------

class FirstRegistrations : public DeviceTest, public testing::WithParamInterface<int> {};

// Three threads register a listener each at the same moment, as the family's
// first: every one is kept (it hears the device and deregisters as registered),
// and once they and the family's objects have gone the process has no more
// threads than it had before.
TEST_P(FirstRegistrations, FromSeveralThreadsAtOnceKeepEveryListenerAndLeakNoThread)
{
    const Family f = Families()[GetParam()];
    SCOPED_TRACE(f.name);
    if (f.oneAtATime)
        GTEST_SKIP() << "one listener at a time";
    // The threads a family keeps for the process once used are there before the
    // count: a listener has come and gone, and the family's objects with it.
    f.setUp();
    {
        Probe warm;
        void* first = f.make(warm);
        f.add(first);
        f.fire(1);
        ASSERT_TRUE(warm.WaitForCalls(1));
        f.remove(first);
        f.destroy(first);
    }
    f.tearDown();
    f.setUp();
    constexpr int kThreads = 3;
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<void*> listeners;
    for (int i = 0; i < kThreads; i++) {
        probes.push_back(std::make_unique<Probe>());
        listeners.push_back(f.make(*probes.back()));
    }
    // Made before the count: a voice listener brings its delivery thread.
    const int before = devtest::Threads();

    std::mutex m;
    std::condition_variable go;
    int ready = 0;
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back([&, i] {
            {
                std::unique_lock lock(m);
                ready++;
                go.notify_all();
                go.wait(lock, [&] { return ready == kThreads; });
            }
            errors[i] = MessageOf([&] { f.add(listeners[i]); });
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; i++)
        EXPECT_EQ(errors[i], "no exception") << i;

    f.fire(2);
    for (int i = 0; i < kThreads; i++)
        EXPECT_TRUE(probes[i]->WaitForCalls(1)) << i;
    for (int i = 0; i < kThreads; i++) {
        EXPECT_EQ(MessageOf([&] { f.remove(listeners[i]); }), "no exception") << i;
        f.destroy(listeners[i]);
    }
    f.tearDown();
    EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FirstRegistrations, testing::Range(0, 12), FamilyTestName);


// --- Every family at once: the program ends, or forks ----------------------------

// One listener in every family, each family set up beside the others.
struct Everything {
    std::vector<Family> families = Families();
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<void*> listeners;

    void SetUp()
    {
        for (const Family& f : families) {
            // A device just plugged in is announced by the device's watch a moment
            // later: a family whose device is not there yet is set up again.
            std::string failed;
            const bool ready = WaitUntil([&] {
                failed = MessageOf(f.setUp);
                return failed == "no exception";
            });
            if (!ready)
                throw std::runtime_error(std::string(f.name) + ": " + failed);
            probes.push_back(std::make_unique<Probe>());
            listeners.push_back(f.make(*probes.back()));
            f.add(listeners.back());
        }
    }
    // Each family tells its device's i-th change; true when every listener heard it.
    bool Fire(int i)
    {
        std::vector<int> seen;
        for (auto& p : probes)
            seen.push_back(p->Calls());
        bool all = true;
        for (size_t k = 0; k < families.size(); k++) {
            std::thread t([&] { families[k].fire(i); });
            const bool heard = probes[k]->WaitForCalls(seen[k] + 1);
            t.join();
            EXPECT_TRUE(heard) << families[k].name;
            all = all && heard;
        }
        return all;
    }
    void RemoveAll()
    {
        for (size_t k = 0; k < families.size(); k++)
            families[k].remove(families[k].oneAtATime ? nullptr : listeners[k]);
    }
    void TearDown()
    {
        RemoveAll();
        for (size_t k = families.size(); k-- > 0;) {
            families[k].destroy(listeners[k]);
            families[k].tearDown();
        }
    }
};

// What the ending program keeps alive, held where a leak check still sees it.
void* g_alive[7];

// The program ends with an object of every family alive, a listener registered
// in each, and a thread of its own still calling the library: it ends cleanly,
// with status 0 and no sanitizer report (a sanitizer's report changes the status).
TEST_F(DeviceTest, ProgramEndsWithEveryFamilyAliveAndAThreadCalling)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto* all = new Everything;  // never freed: alive at the end
            g_alive[0] = all;
            try {
                all->SetUp();
                if (!all->Fire(1))
                    std::_Exit(3);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "setting up: %s\n", e.what());
                std::_Exit(5);
            }
            // The objects outlive the test's own globals' destruction.
            auto* call = g.call.release();
            g_alive[1] = call;
            g_alive[2] = g.manager.release();
            g_alive[3] = g.reader.release();
            g_alive[4] = g.imager.release();
            g_alive[5] = g.orientation.release();
            g_alive[6] = std::exchange(g.trigger, nullptr);
            std::atomic<int> calls{0};
            std::thread([call, &calls] {
                for (;;) {
                    try {
                        (void)call->GetStatus();
                        (void)OV::SerialPorts::EnumeratePorts();
                        (void)OV::Scanner::ScannerEnabled();
                    } catch (...) {
                        // after the library's unload each call fails as its family says
                    }
                    calls++;
                }
            }).detach();
            if (!WaitUntil([&] { return calls > 3; }))
                std::_Exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Set in the forked children below. Their leak check at exit cannot see what
// the parent's threads held on their stacks (the child has none of them), so it
// is left to the parent; every other check of the children stands.
volatile bool g_forkedChild = false;

}  // namespace

extern "C" int __lsan_is_turned_off() { return g_forkedChild ? 1 : 0; }

namespace {

// A program with a listener in every family forks. A child that exits (as after
// a failed exec, or returning from main) or deregisters ends at once and
// changes nothing of the parent's: the parent's listeners still hear the device.
TEST_F(DeviceTest, ForkedChildrenEndAtOnceAndTheParentStillHears)
{
    Everything all;
    all.SetUp();
    ASSERT_TRUE(all.Fire(1));

    const std::function<void()> children[] = {
        [] {
            execl("/nonexistent/pelagor-helper", "pelagor-helper", static_cast<char*>(nullptr));
            std::exit(127);
        },
        [] { std::exit(0); },
        [&] {
            all.RemoveAll();
            std::exit(0);
        },
    };
    for (size_t c = 0; c < std::size(children); c++) {
        SCOPED_TRACE(c);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_forkedChild = true;
            try {
                children[c]();
            } catch (...) {
                std::_Exit(3);
            }
        }
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(ended) << "the child did not end";
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c == 0 ? 127 : 0);
    }
    EXPECT_TRUE(all.Fire(2));
    all.TearDown();
}

}  // namespace
