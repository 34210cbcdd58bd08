// The simulated device's files on arbitrary bytes, read through the device library's
// public calls: a state file (name=value lines a person may edit) of one family, or a
// message dropped into the scanner's mailbox while a receiver listens. Calls may refuse
// with the library's errors; nothing may crash, hang or read out of bounds.
#include <unistd.h>

#include <OrvelVantrik/Backlight.h>
#include <OrvelVantrik/Display.h>
#include <OrvelVantrik/Keyboard.h>
#include <OrvelVantrik/LED.h>
#include <OrvelVantrik/PowerManagement.h>
#include <OrvelVantrik/Scanner.h>
#include <OrvelVantrik/Sound.h>
#include <OrvelVantrik/SystemInformation.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "OvtSdkSimulator.h"
#include "tests/FuzzBounds.h"

namespace {

namespace fs = std::filesystem;
namespace OV = OrvelVantrik;

void Quietly(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception&) {
        // The library's refusal of a value it cannot use is an answer, not a fault.
    }
}

struct Listener : OV::Scanner::ScannedDataReceiver {
    void ScannedDataEventCallback(OV::Scanner::ScannedData const&) override {}
};

const char* const kGroups[] = {"backlight", "display", "keyboard", "led", "sound", "power", "system", "scanner"};

void ReadEveryFamily()
{
    namespace PM = OV::PowerManagement;
    for (const std::wstring& source : {std::wstring(PM::MainBattery), std::wstring(PM::ACPower)}) {
        Quietly([&] { PM::GetSuspendTimeout(source); });
        Quietly([&] { PM::GetValidUserIdleTimeouts(source); });
    }
    Quietly([] { PM::GetBatterySuspendThreshold(); });
    Quietly([] { PM::GetPowerOnKeyguard(); });
    Quietly([] { OV::Backlight::GetDisplayBacklightIntensity(); });
    Quietly([] { OV::Backlight::GetValidDisplayBacklightOnTimes(); });
    Quietly([] { OV::DisplayInformation::GetDisplayProperties(); });
    Quietly([] { OV::Orientation::Get(); });
    Quietly([] { OV::Scanner::EnumerateScannerSettings(); });
    Quietly([] { OV::Scanner::GetTriggerCaptureState(); });
    Quietly([] { OV::System::SystemInformation::GetPermanentData(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    static const std::string root = [] {
        char pattern[] = "/tmp/pelagor-fuzz-ovt-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) std::abort();
        OvtSim::SetDeviceRoot(dir);
        return std::string(dir);
    }();
    static Listener listener;
    static const bool listening = [] {
        Quietly([] { OV::Scanner::RegisterWithScanner(&listener); });
        return true;
    }();
    (void)listening;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t pick = data[0] % (std::size(kGroups) + 1);
    const fs::path state = fs::path(root) / "Windows" / "OvtDevice";
    fs::create_directories(state);
    if (pick < std::size(kGroups)) {
        std::ofstream(state / (std::string(kGroups[pick]) + ".txt"), std::ios::binary | std::ios::trunc) << text;
        ReadEveryFamily();
        fs::remove(state / (std::string(kGroups[pick]) + ".txt"));
        return 0;
    }
    // A message for the scanner's mailbox, named to come after any the library sent.
    const fs::path box = state / "Inbox" / "Scanner";
    fs::create_directories(box);
    const fs::path temp = box / ".fuzz.new", message = box / "99999999999999999999-fuzz";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temp, message);
    // The mailbox's thread takes it; wait a bounded while for that.
    for (int i = 0; i < 2000 && fs::exists(message); ++i) usleep(500);
    fs::remove(message);
    return 0;
}
