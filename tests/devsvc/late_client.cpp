// A client whose global object talks to the device library from its destructor.
// The global is made before main, so before any of the library's function-local
// statics, and is therefore destroyed after them: its calls come after the
// library's unload. Each call must give the family's own error (or its plain
// result), never touch freed memory and never abort.
//
//   devsvc_late_client FAMILY DEVICE_ROOT
// Prints one line per late call and "late calls done" at the end; exits 0 when
// every call gave what it should, 3 when one did not, 2 when called wrongly.
#include "OvtSdkSimulator.h"

#include <OrvelVantrik/Display.h>
#include <OrvelVantrik/ImageCapture.h>
#include <OrvelVantrik/Keyboard.h>
#include <OrvelVantrik/LED.h>
#include <OrvelVantrik/Peripherals.h>
#include <OrvelVantrik/RemoteSockets.h>
#include <OrvelVantrik/Rfid.h>
#include <OrvelVantrik/Scanner.h>
#include <OrvelVantrik/Security.h>
#include <OrvelVantrik/SerialPorts.h>
#include <OrvelVantrik/Trigger.h>
#include <OrvelVantrik/WWAN.h>
#include <OrvelVantrik/WWANVoice.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OV = OrvelVantrik;

namespace {

// What a call gave: the text it threw, "no exception", or its result as text.
std::string Outcome(const std::function<std::string()>& f)
{
    // Only exceptions derived from std::exception become text. One of another type would escape
    // from the destructor of Application, which may not throw, and the program would be
    // terminated.
    try {
        return f();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// One call to make after the library is gone. The text it yields is compared with expected word
// for word, so a change to an error message in the library has to be made here too.
struct LateCall {
    std::string what;
    std::function<std::string()> call;
    std::string expected;  // "*": whatever it gives, as long as it gives it cleanly
};

// The result of calls that return nothing worth printing. It is the same for all of them, so a
// call that should have failed but did not shows up as "no exception" beside the text expected.
std::string Done() { return "no exception"; }

// Heard at least once: the family's threads run when the program ends.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    // Called from the listeners' callbacks, which may run on the library's threads while main
    // waits, so the count changes under the lock.
    void Add()
    {
        std::lock_guard lock(mutex);
        count++;
        changed.notify_all();
    }
    // The condition is checked before sleeping, so an event that came before the call is not
    // missed. Gives false if nothing was heard within 30 seconds, and the setup then fails rather
    // than hangs.
    bool Wait()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count > 0; });
    }
};

// Like the listeners below, it does nothing but count the event. heard is not set by a
// constructor: Make fills it in, so a listener has to come from there before it is registered.
struct SerialListener : OV::SerialPorts::SerialPortListener {
    Heard* heard;
    void SerialPortEventCallback(OV::SerialPorts::SerialPortEvent const&) override { heard->Add(); }
};
struct OrientationListener : OV::Orientation::OrientationListener {
    Heard* heard;
    void OrientationEventCallback() override { heard->Add(); }
};
struct PeripheralsListener : OV::System::Peripherals::PeripheralsEventListener {
    Heard* heard;
    void PeripheralsEventCallback(OV::System::Peripherals::PeripheralsEventObject const&) override { heard->Add(); }
};
struct SecurityListener : OV::System::Security::SecurityListener {
    Heard* heard;
    void SecurityEventCallback(OV::System::Security::SecurityEvent const&) override { heard->Add(); }
};
struct ScanReceiver final : OV::Scanner::ScannedDataReceiver {
    Heard* heard;
    void ScannedDataEventCallback(OV::Scanner::ScannedData const&) override { heard->Add(); }
};
struct KeyboardListener : OV::Keyboard::KeyboardListener {
    Heard* heard;
    void ModifierKeyCallback(int32_t, int32_t) override { heard->Add(); }
};
struct RfidListener : OV::RFID::TriggerEventListener {
    Heard* heard;
    void TriggerEventCallback(uint32_t const&) override { heard->Add(); }
};
struct ImagerListener final : OV::Scanner::ImageCaptureListener {
    Heard* heard;
    void ImageCaptureEventCallback(OV::Scanner::ImageCaptureEvent const&) override { heard->Add(); }
};
struct TriggerConsumer : OV::Trigger::TriggerEventConsumer {
    Heard* heard;
    void TriggerEventCallback(OV::Trigger::TriggerEvent const&, uint32_t) override { heard->Add(); }
};
// Only the signal state is counted.
struct Indications : OV::WWAN::IndicationsListener {
    Heard* heard;
    void OnSignalState(_WWAN_SIGNAL_STATE const&) override { heard->Add(); }
};
struct CallListener : OV::WWAN::VoiceCall::Listener {
    Heard* heard;
    void VoiceCallEvent(unsigned, OV::WWAN::VoiceCallStatus, unsigned) override { heard->Add(); }
};
struct ManagerListener : OV::WWAN::VoiceCallManager::Listener {
    Heard* heard;
    void NewVoiceCall(OV::WWAN::VoiceCall&) override { heard->Add(); }
};

// The application's global: made first, destroyed last.
struct Application {
    // Declared first and so destroyed last of the members: the listeners in owned point to it and
    // must not outlast it.
    Heard heard;
    std::vector<LateCall> atExit;
    std::vector<std::function<void()>> release;  // after the late calls: what the application owns
    std::vector<std::shared_ptr<void>> owned;     // its listeners, which outlive the late calls

    // Makes a listener that lives as long as the application and points it at the common Heard.
    // The vector can hold listeners of any type because a shared_ptr<void> made from a
    // shared_ptr<T> still destroys its object as a T. The plain pointer returned does not own it.
    template <class T>
    T* Make()
    {
        auto p = std::make_shared<T>();
        p->heard = &heard;
        owned.push_back(p);
        return p.get();
    }
    // Runs after main has returned, in three steps: the late calls, then the release of the
    // objects they used, then the closing line. A crash in either of the first two leaves "late
    // calls done" unprinted, so whoever reads the output can tell.
    ~Application()
    {
        bool ok = true;
        for (const LateCall& c : atExit) {
            const std::string got = Outcome(c.call);
            const bool good = c.expected == "*" || got == c.expected;
            std::printf("%s: %s%s\n", c.what.c_str(), got.c_str(), good ? "" : ("  (expected: " + c.expected + ")").c_str());
            // A wrong result is remembered but does not stop the loop, so one run reports on every
            // call.
            ok = ok && good;
        }
        // Only now, since the late calls still use these objects. Destroying them is itself a late
        // call to the library, though its outcome is not printed.
        for (auto& r : release)
            r();
        std::printf("late calls done\n");
        // std::_Exit need not write out what is still buffered, so the lines above could be lost
        // without this.
        std::fflush(stdout);
        // The exit status was settled when main returned, and calling std::exit again while it is
        // at work is undefined. Ending the process at once is how a destructor can still change
        // the status.
        if (!ok)
            std::_Exit(3);
    }
} g_app;

// Turns a status code into text. Where a certain code is expected, the table passes it through
// here as well, so both sides are written alike.
std::string Status(long v) { return "status " + std::to_string(v); }

using Setup = std::function<bool(Application&)>;

// The pattern the other families follow: prepare the simulated device, register a listener, then
// fill atExit with calls for the end. Gives false if the device could not be prepared, and main
// then ends without making the late calls.
bool Serial(Application& app)
{
    namespace SP = OV::SerialPorts;
    OvtSim::PortSpec port;
    port.index = 3;
    if (!OvtSim::InstallPort(port) || !OvtSim::PlugDevice(L"COM3:"))
        return false;
    // Static so that the lambdas can use the pointers without capturing them, long after this
    // function has returned. A plain pointer has no destructor, so it is still good during the
    // program's end. The same holds for the static pointers in the other families.
    static SerialListener* l = app.Make<SerialListener>();
    static SerialListener* other = app.Make<SerialListener>();
    SP::RegisterSerialPortListener(*l);
    // l was registered and other never was, so both ways of touching the list are tried. Even l is
    // expected to be reported as unregistered, as the list that knew it is gone by then.
    app.atExit = {
        {"deregister", [] { SP::DeregisterSerialPortListener(*l); return Done(); }, "The specified serial port listener was not registered."},
        {"register", [] { SP::RegisterSerialPortListener(*other); return Done(); }, "Failed to create mutual exclusion semaphore."},
        {"ports", [] { return std::to_string(SP::EnumeratePorts().size()); }, "*"},
        {"description", [] { SP::GetPortDescription(L"COM3:"); return Done(); }, "*"},
    };
    return true;
}

bool Orientation(Application& app)
{
    namespace O = OV::Orientation;
    // Made with new, since a static object would be destroyed by the runtime at a moment of its
    // own, before the late calls. This way it lasts until release deletes it.
    static O::OrientationEvents* events = new O::OrientationEvents;
    static OrientationListener* l = app.Make<OrientationListener>();
    static OrientationListener* other = app.Make<OrientationListener>();
    events->RegisterOrientationListener(l);
    // The third call makes a second OrientationEvents after the library's end, which must fail in
    // its constructor.
    app.atExit = {
        {"deregister", [] { events->DeregisterOrientationListener(l); return Done(); }, "Failed to obtain mutex"},
        {"register", [] { events->RegisterOrientationListener(other); return Done(); }, "Failed to obtain mutex"},
        {"events", [] { O::OrientationEvents e; return Done(); }, "Failed to initialize orientation."},
        {"get", [] { return std::to_string(O::Get()); }, "*"},
    };
    app.release.push_back([] { delete events; });
    return true;
}

bool Peripherals(Application& app)
{
    namespace P = OV::System::Peripherals;
    static PeripheralsListener* l = app.Make<PeripheralsListener>();
    static PeripheralsListener* other = app.Make<PeripheralsListener>();
    P::RegisterPeripheralsListener(l);
    // The two listener calls must give the mutex error; reading the docking state may give any
    // result, as long as it returns or throws in the ordinary way.
    app.atExit = {
        {"deregister", [] { P::DeregisterPeripheralsListener(l); return Done(); }, "Failed to obtain mutex."},
        {"register", [] { P::RegisterPeripheralsListener(other); return Done(); }, "Failed to obtain mutex."},
        {"docked", [] { return std::to_string(P::InDockingStation()); }, "*"},
    };
    return true;
}

bool Security(Application& app)
{
    namespace S = OV::System::Security;
    static SecurityListener* l = app.Make<SecurityListener>();
    static SecurityListener* other = app.Make<SecurityListener>();
    S::RegisterNotificationListener(*l);
    // Both listener calls expect the same text here, whether or not the listener had been
    // registered.
    app.atExit = {
        {"deregister", [] { S::DeregisterNotificationListener(*l); return Done(); }, "The Security API is not available on this device."},
        {"register", [] { S::RegisterNotificationListener(*other); return Done(); }, "The Security API is not available on this device."},
        {"level", [] { return std::to_string(S::GetShellSecurityLevel()); }, "*"},
    };
    return true;
}

bool Scanner(Application& app)
{
    namespace S = OV::Scanner;
    static ScanReceiver* r = app.Make<ScanReceiver>();
    static ScanReceiver* other = app.Make<ScanReceiver>();
    S::RegisterWithScanner(r);
    // A scan is sent and waited for, so delivery has demonstrably worked once before the program
    // ends.
    if (!OvtSim::InjectScanText(11, L"4006381333931") || !app.heard.Wait())
        return false;
    app.atExit = {
        {"deregister", [] { S::DeregisterWithScanner(r); return Done(); }, "Failed to obtain mutex"},
        {"register", [] { S::RegisterWithScanner(other); return Done(); }, "Failed to obtain mutex"},
        {"enabled", [] { return std::to_string(S::ScannerEnabled()); }, "*"},
    };
    return true;
}

bool Keyboard(Application& app)
{
    namespace K = OV::Keyboard;
    static KeyboardListener* l = app.Make<KeyboardListener>();
    static KeyboardListener* other = app.Make<KeyboardListener>();
    K::RegisterKeyboardListener(*l);
    // Holds no remappings. What matters is its destructor, which runs from release when the
    // library has already gone.
    static auto* remapper = new K::KeyRemapper;
    app.atExit = {
        {"deregister", [] { K::DeregisterKeyboardListener(*l); return Done(); }, "Failed to obtain mutex."},
        {"register", [] { K::RegisterKeyboardListener(*other); return Done(); }, "Failed to obtain mutex."},
        {"type", [] { K::KeyboardType(); return Done(); }, "*"},
    };
    app.release.push_back([] { delete remapper; });
    return true;
}

// Takes no name for its parameter and fills g_app directly, which is the same object: main passes
// g_app to every setup.
bool Led(Application&)
{
    namespace I = OV::Indicators;
    static I::LED* led = I::LED::GetLEDInstance();
    led->SetColour(L"Red");
    led->Pulse(L"Green", 5000, true, false);
    const std::string disposed = "This LED may no longer be used (Dispose method called).";
    // The LED obtained earlier must say that it was disposed of, even when Dispose is called on
    // it, while asking for an instance or for the list of LEDs must say that the driver is not
    // ready.
    g_app.atExit = {
        {"colour", [] { led->SetColour(L"Green"); return Done(); }, disposed},
        {"pulse", [] { led->Pulse(L"Red", 100, false, false); return Done(); }, disposed},
        {"get colour", [] { led->GetColour(); return Done(); }, disposed},
        {"dispose", [] { led->Dispose(); return Done(); }, disposed},
        {"instance", [] { I::LED::GetLEDInstance(); return Done(); }, "LED Driver not ready"},
        {"instance by name", [] { I::LED::GetLEDInstanceName(L"Status"); return Done(); }, "LED Driver not ready"},
        {"enumerate", [] { I::LED::EnumerateLEDs(); return Done(); }, "LED Driver not ready"},
    };
    return true;
}

bool Rfid(Application& app)
{
    namespace R = OV::RFID;
    // RFID is switched on, and the reader and a tag put in place, before the reader object is
    // created.
    if (!OvtSim::SetRfidEnabled(true) || !OvtSim::SetRfidReader(1, true) ||
        !OvtSim::PutTagInField(1, {0xE0, 0x04, 0x01}, 8, 4))
        return false;
    static R::ReaderBase* reader = R::CreateReaderInstance(L"RFD1:");
    static RfidListener* l = app.Make<RfidListener>();
    reader->RegisterTriggerListener(l);
    // The trigger press has to reach the listener before the setup counts as done.
    if (!OvtSim::PressTrigger(true) || !app.heard.Wait())
        return false;
    app.atExit = {
        {"scan", [] { return std::to_string(reader->ScanForTags()); }, "*"},
        {"deregister", [] { reader->DeregisterTriggerListener(l); return Done(); }, "*"},
        {"readers", [] { return std::to_string(R::EnumerateSupportedReaders().size()); }, "*"},
    };
    app.release.push_back([] { delete reader; });
    return true;
}

bool Imager(Application& app)
{
    namespace S = OV::Scanner;
    if (!OvtSim::SetImagerPresent(true))
        return false;
    // Belongs to the application until release deletes it; the first three late calls go through
    // it.
    static S::ImageCaptureDevice* device = S::ImageCaptureDevice::CreateImageCaptureDevice(L"Lumagrex SX5000 ST");
    static ImagerListener* l = app.Make<ImagerListener>();
    device->AddListener(l);
    device->SetTriggerCaptureState(1);
    if (!OvtSim::PressTrigger(true) || !app.heard.Wait())
        return false;
    // The last call creates another device after the library's end and deletes what it gets.
    // Deleting a null pointer does nothing, so that result is fine too.
    app.atExit = {
        {"file types", [] { return std::to_string(device->EnumerateImageFileTypes().size()); }, "*"},
        {"trigger off", [] { device->SetTriggerCaptureState(0); return Done(); }, "*"},
        {"remove listener", [] { device->RemoveListener(l); return Done(); }, "*"},
        {"models", [] { delete S::ImageCaptureDevice::CreateImageCaptureDevice(L"Lumagrex SX5000 ST"); return Done(); }, "*"},
    };
    app.release.push_back([] { delete device; });
    return true;
}

bool Trigger(Application& app)
{
    namespace T = OV::Trigger;
    static T::TriggerControl* control = T::TriggerControl::Create();
    static TriggerConsumer* consumer = app.Make<TriggerConsumer>();
    // Each step runs only if the one before it succeeded, so control is not used when it is null.
    // The published event must come back to the consumer before the setup succeeds.
    if (!control || control->Open() != 0 || control->SetConsumer(L"late", consumer) != 0 ||
        control->PublishEvent({1, 1}) != 0 || !app.heard.Wait())
        return false;
    app.atExit = {
        {"remove consumer", [] { return Status(control->SetConsumer(L"late", nullptr)); }, "*"},
        {"publish", [] { return Status(control->PublishEvent({1, 2})); }, "*"},
    };
    // An object from Create is handed back through Destroy and not deleted directly.
    app.release.push_back([] { T::TriggerControl::Destroy(control); });
    return true;
}

bool Wwan(Application& app)
{
    namespace W = OV::WWAN;
    static Indications* l = app.Make<Indications>();
    static Indications* other = app.Make<Indications>();
    // Initialize has to succeed before the listener is set. No event is awaited here.
    if (W::WirelessWAN::Initialize() != WwanRequestSuccess || W::WirelessWAN::SetIndicationsListener(l) != WwanRequestSuccess)
        return false;
    // Setting a listener, or taking it away with null, must report that the library is not
    // initialized; a late Shutdown may give any status.
    app.atExit = {
        {"listener gone", [] { return Status(W::WirelessWAN::SetIndicationsListener(nullptr)); }, Status(WwanRequestNotInitialized)},
        {"listener", [] { return Status(W::WirelessWAN::SetIndicationsListener(other)); }, Status(WwanRequestNotInitialized)},
        {"shutdown", [] { return Status(W::WirelessWAN::Shutdown()); }, "*"},
    };
    return true;
}

bool Voice(Application& app)
{
    namespace W = OV::WWAN;
    static auto* manager = new W::VoiceCallManager;
    static ManagerListener* ml = app.Make<ManagerListener>();
    static CallListener* cl = app.Make<CallListener>();
    // Registered before the number is dialled, so the manager's listener is already there when the
    // call is made.
    manager->RegisterListener(*ml);
    static auto* call = new W::VoiceCall(W::VoiceCall::DialNumber(L"+4930111222"));
    call->RegisterListener(*cl);
    // Both listeners count into the same Heard, so an event from either the manager or the call is
    // enough.
    if (!app.heard.Wait())
        return false;
    app.atExit = {
        {"call listener", [] { call->DeregisterListener(*cl); return Done(); }, "*"},
        {"manager listener", [] { manager->DeregisterListener(*ml); return Done(); }, "*"},
        {"hang up", [] { call->HangUp(); return Done(); }, "*"},
    };
    // The call goes first and the manager, made before it, last.
    app.release.push_back([] {
        delete call;
        delete manager;
    });
    return true;
}

// A socket call's result and the thread's last error after it.
std::string Failed(int result)
{
    return std::to_string(result) + " " + std::to_string(OV::RemoteSockets::WSAGetLastError());
}

bool RemoteSockets(Application& app)
{
    namespace RS = OV::RemoteSockets;
    // Sockets are enabled on the device before startup is tried; if enabling fails, startup is not
    // called.
    if (!OvtSim::SetRemoteSocketsEnabled(true) || RS::startup() != 0)
        return false;
    static RS::SOCKET s = RS::socket(RS::kAfInet, RS::kSockDgram, 0);
    if (s < 0)
        return false;
    (void)app;
    // The lookup's pointer is compared with null and the answer printed as a number, so "0" means
    // that no host was returned. terminate is expected to pass quietly even though the library has
    // already ended.
    g_app.atExit = {
        {"close", [] { return Failed(RS::close(s)); }, "-1 10093"},
        {"socket", [] { return Failed(RS::socket(RS::kAfInet, RS::kSockDgram, 0)); }, "-1 10093"},
        {"lookup", [] { return std::to_string(RS::gethostbyname("localhost") != nullptr); }, "0"},
        {"terminate", [] { RS::terminate(); return Done(); }, Done()},
    };
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, Setup> families = {
        {"serialports", Serial}, {"orientation", Orientation}, {"peripherals", Peripherals},
        {"security", Security}, {"scanner", Scanner}, {"keyboard", Keyboard}, {"led", Led}, {"rfid", Rfid},
        {"imager", Imager}, {"trigger", Trigger}, {"wwan", Wwan}, {"voice", Voice}, {"remotesockets", RemoteSockets},
    };
    // Checked before the device is touched. Returning from here still destroys g_app, whose list
    // of late calls is empty, so "late calls done" is printed even after wrong usage and the
    // status stays 2.
    if (argc != 3 || !families.count(argv[1])) {
        std::fprintf(stderr, "usage: devsvc_late_client FAMILY DEVICE_ROOT\n");
        return 2;
    }
    // Set before the family's setup, which already changes the simulated device.
    OvtSim::SetDeviceRoot(argv[2]);
    try {
        if (!families.at(argv[1])(g_app)) {
            std::fprintf(stderr, "the family could not be set up\n");
            // Leaves without running any destructors, so a half-made setup is not put through the
            // late calls. Status 4 stands for a setup that failed, by its result or by an
            // exception.
            std::_Exit(4);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setting up: %s\n", e.what());
        std::_Exit(4);
    }
    // Only with this return does the real test begin: the statics are destroyed in the reverse of
    // the order they were made, and g_app makes its calls from its destructor.
    return 0;
}
