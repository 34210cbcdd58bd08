// ovtdevice: look at and change the simulated handheld in a device root.
//   ovtdevice [--root DIR] show
//   ovtdevice [--root DIR] plug PORT [--index N] [--prefix COM] [--location N] [--name TEXT]
//   ovtdevice [--root DIR] unplug PORT
//   ovtdevice [--root DIR] set GROUP NAME VALUE      (groups: system, power)
//   ovtdevice [--root DIR] battery PERCENT
//   ovtdevice [--root DIR] ac on|off
//   ovtdevice [--root DIR] remotesockets on|off
//   ovtdevice [--root DIR] host NAME ADDRESS       (the remote peer's name table)
//   ovtdevice [--root DIR] dock on|off [TYPE]      tether on|off [TYPE]
//   ovtdevice [--root DIR] securitylevel 1|2|4
//   ovtdevice [--root DIR] profiles                (backup profiles the device knows)
//   ovtdevice [--root DIR] wlan SSID [MAC SIGNAL_DBM MHZ AUTH ENCRYPTION]   (a network in range)
//   ovtdevice [--root DIR] wlan-gone SSID
//   ovtdevice [--root DIR] scan TEXT [SYMBOLOGY]   scanfail CODE   click   doubleclick CHAR
//   ovtdevice [--root DIR] imager on|off [NAME]    (the imager and its friendly name)
//   ovtdevice [--root DIR] rfid on|off   reader N on|off   tag TYPE UIDHEX BLOCKS SIZE   tag-gone UIDHEX
//                                       (a tag: 1 to 256 blocks of 1 to 32 bytes, a UID of 1 to 28 bytes)
//   ovtdevice [--root DIR] trigger down|up         (scanner, imager, RFID readers, consumers)
//   ovtdevice [--root DIR] fault SCS|IMG|RFD CODE fail|busy|short|long|garbage|none [TIMES]
//   ovtdevice [--root DIR] sms NUMBER TEXT          (a text message arrives at the modem)
//   ovtdevice [--root DIR] modem NAME VALUE         (Rssi, RegisterState, Radio, SimInserted, ...)
//   ovtdevice [--root DIR] rotate 0|90|180|270     (running programs are told)
//   ovtdevice [--root DIR] modifier KEY STATE      (1 orange, 2 blue, 3 shift, 4 ctrl, 5 alt; 0 up, 1 one shot, 2 locked)
//   ovtdevice [--root DIR] rotations MASK          (1: 90, 2: 180, 4: 270 offered; 0: none)
//   ovtdevice [--root DIR] call NUMBER | answer | hangup   (the other party of a voice call)
// PORT is a device name ("COM3:", "COM12") or prefix and index given apart.
#include "OvtSdkSimulator.h"
#include "OvtSdkText.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Text from the command line; text that is not UTF-8 ends the tool with status 2,
// saying so, rather than being taken as empty.
std::wstring Wide(const std::string& s)
{
    std::wstring out;
    std::mbstate_t st{};
    const char* p = s.c_str();
    std::vector<wchar_t> buf(s.size() + 1);
    const size_t n = std::mbsrtowcs(buf.data(), &p, buf.size(), &st);
    if (n == static_cast<size_t>(-1)) {
        std::fprintf(stderr, "ovtdevice: \"%s\" is not UTF-8 text\n", s.c_str());
        std::exit(2);
    }
    out.assign(buf.data(), n);
    return out;
}

std::string Narrow(const std::wstring& s)
{
    std::string out(s.size() * 4 + 1, '\0');
    std::mbstate_t st{};
    const wchar_t* p = s.c_str();
    const size_t n = std::wcsrtombs(out.data(), &p, out.size(), &st);
    out.resize(n == static_cast<size_t>(-1) ? 0 : n);
    return out;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: ovtdevice [--root DIR] show | plug PORT [--location N] [--name TEXT] | unplug PORT |\n"
                 "       set GROUP NAME VALUE | battery PERCENT | ac on|off\n"
                 "       remotesockets on|off | host NAME ADDRESS | dock on|off [TYPE] | tether on|off [TYPE]\n"
                 "       securitylevel 1|2|4 | profiles\n"
                 "       wlan SSID [MAC SIGNAL_DBM MHZ AUTH ENCRYPTION] | wlan-gone SSID\n"
                 "       scan TEXT [SYMBOLOGY] | scanfail CODE | click | doubleclick CHAR\n"
                 "       rfid on|off | reader N on|off | tag TYPE UIDHEX BLOCKS SIZE | tag-gone UIDHEX\n"
                 "       imager on|off [NAME] | trigger down|up | fault SCS|IMG|RFD CODE fail|busy|short|long|garbage|none [TIMES]\n"
                 "       sms NUMBER TEXT | modem NAME VALUE | call NUMBER | answer | hangup\n"
                 "       rotate 0|90|180|270 | rotations MASK | modifier KEY STATE\n");
    return 2;
}

// "COM3:" / "COM3" / "\$device\COM12:" -> prefix and index.
bool ParsePort(std::string text, std::wstring* prefix, int* index)
{
    const std::string bus = "\\$device\\";
    if (text.compare(0, bus.size(), bus) == 0)
        text.erase(0, bus.size());
    if (!text.empty() && text.back() == ':')
        text.pop_back();
    if (text.size() < 4)
        return false;
    char* end = nullptr;
    const long n = std::strtol(text.c_str() + 3, &end, 10);
    if (*end || n < 0 || n > 254)
        return false;
    *prefix = Wide(text.substr(0, 3));
    *index = static_cast<int>(n);
    return true;
}

// A whole decimal number from min to max (base 0: also 0x... hex); else false,
// having said what was wanted.
bool Number(const std::string& text, long min, long max, const char* what, long* out, int base = 10)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end || errno == ERANGE || n < min || n > max) {
        std::fprintf(stderr, "ovtdevice: %s must be a number from %ld to %ld, not \"%s\"\n", what, min, max, text.c_str());
        return false;
    }
    *out = n;
    return true;
}

// The same, ending the tool with status 2 when it is not one.
long NumberOrExit(const std::string& text, long min, long max, const char* what, int base = 10)
{
    long n = 0;
    if (!Number(text, min, max, what, &n, base))
        std::exit(2);
    return n;
}

// The groups of the device's state, each one file of the device; nothing else is a group.
const char* const kGroups[] = {"system", "power", "hosts", "peripherals", "security", "restorix", "wlan", "scanner",
                               "trigger", "faults", "wwan", "imager", "rfid", "phonebook"};
// Groups of what the application did to the user I/O.
const char* const kIoGroups[] = {"led", "keyboard", "backlight", "sound", "display"};

bool IsGroup(const std::string& name)
{
    for (const char* g : kGroups)
        if (name == g)
            return true;
    for (const char* g : kIoGroups)
        if (name == g)
            return true;
    return false;
}

// The modem's values that are numbers, with what the modem can hold.
struct ModemNumber {
    const char* name;
    long min, max;
};
const ModemNumber kModemNumbers[] = {{"Rssi", 0, 99}, {"RegisterState", 0, 5}, {"Radio", 0, 1}, {"SimInserted", 0, 1}};

// A tag's UID: 1 to 28 bytes as hex digits; else false, having said so.
bool Uid(const std::string& hex, std::vector<uint8_t>* uid)
{
    const bool digits = hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!digits || hex.empty() || hex.size() % 2 || hex.size() > 2 * OvtSim::kMaxTagUidBytes) {
        std::fprintf(stderr, "ovtdevice: UIDHEX must be 2 to %zu hex digits, two for each byte, not \"%s\"\n",
                     2 * OvtSim::kMaxTagUidBytes, hex.c_str());
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2)
        uid->push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--root") {
        OvtSim::SetDeviceRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return Usage();
    const std::string& cmd = args[0];
    if (cmd == "show") {
        std::printf("device root: %s\n", OvtSim::DeviceRoot().c_str());
        for (const char* group : kGroups)
            for (const auto& [name, value] : OvtSim::Values(group))
                std::printf("%s.%s=%s\n", group, name.c_str(), Narrow(value).c_str());
        // What the application did to the user I/O: LED colours with their recent
        // timeline ("ms=colour;", on the program's clock), key remappings, backlight
        // settings, tones, the display.
        for (const char* group : kIoGroups)
            for (const auto& [name, value] : OvtSim::Values(group))
                std::printf("%s.%s=%s\n", group, name.c_str(), Narrow(value).c_str());
        for (const auto& d : OvtSim::PresentDevices())
            std::printf("present: %s\n", Narrow(d).c_str());
        return 0;
    }
    if ((cmd == "plug" || cmd == "unplug") && args.size() >= 2) {
        OvtSim::PortSpec spec;
        if (!ParsePort(args[1], &spec.prefix, &spec.index))
            return Usage();
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--location")
                spec.location = static_cast<uint32_t>(NumberOrExit(args[i + 1], 0, UINT32_MAX, "--location"));
            else if (args[i] == "--name")
                spec.friendlyName = Wide(args[i + 1]);
            else
                return Usage();
        }
        const std::wstring name = OvtSim::PortName(spec.prefix, spec.index);
        const bool ok = cmd == "plug" ? OvtSim::InstallPort(spec) && OvtSim::PlugDevice(name) : OvtSim::UnplugDevice(name);
        if (!ok) {
            std::fprintf(stderr, "ovtdevice: cannot %s %s\n", cmd.c_str(), Narrow(name).c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "set" && args.size() == 4) {
        if (!IsGroup(args[1])) {
            std::fprintf(stderr, "ovtdevice: \"%s\" is not a group of the device (\"ovtdevice show\" lists them)\n",
                         args[1].c_str());
            return 2;
        }
        if (args[2].empty() || args[2].find_first_of("=\r\n") != std::string::npos) {
            std::fprintf(stderr, "ovtdevice: \"%s\" is not a name\n", args[2].c_str());
            return 2;
        }
        return OvtSim::SetValue(args[1], args[2], Wide(args[3])) ? 0 : 1;
    }
    if (cmd == "remotesockets" && args.size() == 2 && (args[1] == "on" || args[1] == "off"))
        return OvtSim::SetRemoteSocketsEnabled(args[1] == "on") ? 0 : 1;
    if (cmd == "host" && args.size() == 3)
        return OvtSim::SetRemoteHost(args[1], Wide(args[2])) ? 0 : 1;
    if ((cmd == "dock" || cmd == "tether") && (args.size() == 2 || args.size() == 3) &&
        (args[1] == "on" || args[1] == "off")) {
        const bool on = args[1] == "on";
        if (cmd == "dock")
            return OvtSim::SetDockingStation(on, args.size() == 3 ? Wide(args[2]) : L"Desk Dock") ? 0 : 1;
        return OvtSim::SetTetherPort(on, args.size() == 3 ? Wide(args[2]) : L"Tether Cable") ? 0 : 1;
    }
    if (cmd == "scan" && (args.size() == 2 || args.size() == 3)) {
        const std::wstring text = Wide(args[1]);
        // The driver's limit counts UTF-16 units: a character above U+FFFF takes two.
        if (ovtsdktext::ToUtf16(text).size() > OvtSim::kMaxScanCharacters) {
            std::fprintf(stderr, "ovtdevice: a scan holds at most %zu characters\n", OvtSim::kMaxScanCharacters);
            return 1;
        }
        // The symbology is the low byte of the driver's word.
        const long symbology = args.size() == 3 ? NumberOrExit(args[2], 0, 255, "SYMBOLOGY") : 3;
        return OvtSim::InjectScanText(static_cast<int>(symbology), text) ? 0 : 1;
    }
    if (cmd == "scanfail" && args.size() == 2)
        return OvtSim::InjectScanFailure(static_cast<uint32_t>(NumberOrExit(args[1], 0, UINT32_MAX, "CODE", 0))) ? 0 : 1;
    if (cmd == "click" && args.size() == 1)
        return OvtSim::InjectSingleClick() ? 0 : 1;
    if (cmd == "doubleclick" && args.size() == 2 && !Wide(args[1]).empty())
        return OvtSim::InjectDoubleClick(Wide(args[1])[0]) ? 0 : 1;
    if (cmd == "rfid" && args.size() == 2 && (args[1] == "on" || args[1] == "off"))
        return OvtSim::SetRfidEnabled(args[1] == "on") ? 0 : 1;
    if (cmd == "reader" && args.size() == 3 && (args[2] == "on" || args[2] == "off"))
        return OvtSim::SetRfidReader(static_cast<int>(NumberOrExit(args[1], 1, 9, "N")), args[2] == "on") ? 0 : 1;
    if ((cmd == "tag" && args.size() == 5) || (cmd == "tag-gone" && args.size() == 2)) {
        std::vector<uint8_t> uid;
        if (!Uid(cmd == "tag" ? args[2] : args[1], &uid))
            return 2;
        if (cmd == "tag-gone")
            return OvtSim::RemoveTagFromField(uid) ? 0 : 1;
        // Only what a tag can hold: nothing is made of a size no tag has.
        long type = 0, blocks = 0, size = 0;
        if (!Number(args[1], 0, 255, "TYPE", &type) ||
            !Number(args[3], 1, static_cast<long>(OvtSim::kMaxTagBlocks), "BLOCKS", &blocks) ||
            !Number(args[4], 1, static_cast<long>(OvtSim::kMaxTagBlockSize), "SIZE", &size))
            return 2;
        return OvtSim::PutTagInField(static_cast<uint8_t>(type), uid, static_cast<uint32_t>(blocks),
                                     static_cast<uint32_t>(size))
                   ? 0
                   : 1;
    }
    if (cmd == "imager" && (args.size() == 2 || args.size() == 3) && (args[1] == "on" || args[1] == "off"))
        return OvtSim::SetImagerPresent(args[1] == "on", args.size() == 3 ? Wide(args[2]) : L"Lumagrex SX5000 ST") ? 0 : 1;
    if (cmd == "trigger" && args.size() == 2 && (args[1] == "down" || args[1] == "up"))
        return OvtSim::PressTrigger(args[1] == "down") ? 0 : 1;
    if (cmd == "fault" && (args.size() == 4 || args.size() == 5)) {
        const char* kinds[] = {"none", "fail", "busy", "short", "long", "garbage"};
        for (int k = 0; k < 6; k++)
            if (args[3] == kinds[k])
                return OvtSim::SetDriverFault(Wide(args[1]), static_cast<uint32_t>(NumberOrExit(args[2], 0, UINT32_MAX, "CODE", 0)),
                                              static_cast<OvtSim::DriverFault>(k),
                                              args.size() == 5 ? static_cast<int>(NumberOrExit(args[4], -1, INT32_MAX, "TIMES"))
                                                               : -1)
                           ? 0
                           : 1;
        return Usage();
    }
    if (cmd == "securitylevel" && args.size() == 2)
        return OvtSim::SetSecurityLevel(static_cast<int>(NumberOrExit(args[1], 1, 4, "the security level"))) ? 0 : 1;
    if (cmd == "profiles" && args.size() == 1) {
        for (const auto& p : OvtSim::BackupProfiles())
            std::printf("%s\n", Narrow(p).c_str());
        return 0;
    }
    if (cmd == "wlan" && (args.size() == 2 || args.size() == 7)) {
        OvtSim::WlanNetwork n;
        n.ssid = args[1];
        if (args.size() == 7) {
            n.mac = args[2];
            n.signalStrength = static_cast<int>(NumberOrExit(args[3], INT32_MIN, INT32_MAX, "SIGNAL_DBM"));
            n.channelFrequency = static_cast<int>(NumberOrExit(args[4], 0, INT32_MAX, "MHZ"));
            n.authentication = static_cast<int>(NumberOrExit(args[5], 0, INT32_MAX, "AUTH"));
            n.encryption = static_cast<int>(NumberOrExit(args[6], 0, INT32_MAX, "ENCRYPTION"));
        }
        if (!OvtSim::SetWlanNetwork(n)) {
            std::fprintf(stderr, "ovtdevice: not a network: %s\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "sms" && args.size() == 3)
        return OvtSim::ReceiveSms(Wide(args[1]), Wide(args[2])) ? 0 : 1;
    // Taken up by the running program's voice events within half a second.
    if (cmd == "call" && args.size() == 2)
        return OvtSim::SetValue("wwan", "VoiceAction", L"incoming:" + Wide(args[1])) ? 0 : 1;
    if ((cmd == "answer" || cmd == "hangup") && args.size() == 1)
        return OvtSim::SetValue("wwan", "VoiceAction", Wide(cmd)) ? 0 : 1;
    if (cmd == "modem" && args.size() == 3) {
        for (const ModemNumber& n : kModemNumbers)
            if (args[1] == n.name)
                NumberOrExit(args[2], n.min, n.max, n.name);
        return OvtSim::SetWwanValue(args[1], Wide(args[2])) ? 0 : 1;
    }
    if (cmd == "wlan-gone" && args.size() == 2)
        return OvtSim::RemoveWlanNetwork(args[1]) ? 0 : 1;
    if (cmd == "rotate" && args.size() == 2) {
        if (OvtSim::RotateDisplay(static_cast<int>(NumberOrExit(args[1], 0, 270, "the angle"))))
            return 0;
        std::fprintf(stderr, "ovtdevice: the display does not offer %s degrees\n", args[1].c_str());
        return 1;
    }
    if (cmd == "modifier" && args.size() == 3)
        return OvtSim::SetModifierKeyState(static_cast<int>(NumberOrExit(args[1], 1, 5, "KEY")),
                                           static_cast<int>(NumberOrExit(args[2], 0, 2, "STATE")))
                   ? 0
                   : 1;
    if (cmd == "rotations" && args.size() == 2)
        return OvtSim::SetDisplayRotations(static_cast<uint32_t>(NumberOrExit(args[1], 0, 7, "MASK"))) ? 0 : 1;
    if (cmd == "battery" && args.size() == 2)
        return OvtSim::SetValue("power", "BatteryPercent",
                                std::to_wstring(NumberOrExit(args[1], 0, 100, "PERCENT")))
                   ? 0
                   : 1;
    if (cmd == "ac" && args.size() == 2 && (args[1] == "on" || args[1] == "off"))
        return OvtSim::SetValue("power", "ACLineStatus", args[1] == "on" ? L"1" : L"0") ? 0 : 1;
    return Usage();
}
