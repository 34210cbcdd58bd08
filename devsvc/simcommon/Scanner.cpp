// The simulated scanner driver "SCS0:" ("scanner" group: Enabled, InternalScanner,
// ExternalScanner and their types, Setting.<name>, Reloads, Scans). Scans, clicks,
// trigger presses and failures are sent to its mailbox, so the tool reaches a
// running program, and told to every window registered with the driver.
#include "Capture.h"
#include "Host.h"
#include "Mailbox.h"
#include "State.h"
#include "OvtSdkText.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// Control codes come in through IoControl, which works on the stored values of the group and turns
// a scan into a text message for the mailbox. The Inject functions and Trigger send their messages
// the same way. Deliver, which listens on that mailbox while at least one window is registered,
// parses each message and sends the matching window message to every registered window. The
// driver's mutex guards the window list, the mailbox handle and the open ids, while the stored
// values have the state mutex of their own. No window message is sent with the driver's mutex
// held.
constexpr const char* kGroup = "scanner";
constexpr const wchar_t* kMailbox = L"Inbox\\Scanner";
constexpr uint32_t kRegister = 0x01042903;
constexpr uint32_t kDeregister = 0x01042907;
constexpr uint32_t kDisable = 0x0104290B;
constexpr uint32_t kEnable = 0x0104290F;
constexpr uint32_t kEnabled = 0x01042913;
constexpr uint32_t kScan = 0x01042917;
constexpr uint32_t kCount = 0x0104291B;
constexpr uint32_t kName = 0x0104291F;
constexpr uint32_t kGet = 0x01042923;
constexpr uint32_t kSet = 0x01042927;
constexpr uint32_t kReload = 0x0104292B;
constexpr int64_t kIdBase = int64_t(40) << 40;  // clear of the other drivers' ranges

constexpr uint32_t kCopyData = 0x4A;
constexpr uint32_t kFailed = 0x2404;
constexpr uint32_t kTriggerUp = 0x2405;
constexpr uint32_t kTriggerDown = 0x2406;
constexpr uint32_t kSingle = 0x2407;
constexpr uint32_t kDouble = 0x2408;

// The most the driver holds of one scan: the longest text a 2-D code carries
// (7,089 digits in a QR code) as UTF-16, and a terminator.
constexpr size_t kMaxScanBytes = 2 * (OvtSim::kMaxScanCharacters + 1);

// More characters than the driver holds (a trailing terminator is no character).
bool TooLong(const std::vector<uint8_t>& bytes)
{
    // Counts whole UTF-16 units, so an odd last byte is ignored. The six bytes 41 00 42 00 00 00
    // are three units, and the zero one at the end is taken off, leaving 2 characters. Only one
    // terminator is discounted.
    size_t chars = bytes.size() / 2;
    if (chars > 0 && bytes[2 * chars - 2] == 0 && bytes[2 * chars - 1] == 0)
        chars--;
    return chars > OvtSim::kMaxScanCharacters;
}
constexpr uint32_t kScanTooLong = 111;     // ERROR_BUFFER_OVERFLOW, as a failed scan's code
constexpr uint32_t kScanUnreadable = 13;   // ERROR_INVALID_DATA

// A new device has these settings.
const std::pair<const char*, int> kDefaults[] = {
    {"Beep", 1}, {"DecodeTimeout", 5000}, {"Code39", 1}, {"Code128", 1}, {"EAN13", 1}, {"QRCode", 1},
};

struct Driver {
    std::mutex mutex;
    // Window handles, each held once however often it is registered.
    std::vector<uint32_t> windows;
    // Zero while nobody listens. It is set by the first registration and taken back when the last
    // window goes.
    uint64_t mailbox = 0;
    int64_t next = kIdBase;
    std::vector<int64_t> open;
};
Driver& D()
{
    // Made on first use and never deleted, so a thread still delivering while the program exits
    // finds it intact.
    static auto* d = new Driver;
    return *d;
}

// Load and Store each take the state mutex inside, and that mutex is not recursive: neither may be
// called by code that already holds it.
simstate::Values Load() { return simstate::LoadGroup(kGroup); }
bool Store(const std::string& name, const std::wstring& value) { return OvtSim::SetValue(kGroup, name, value); }

// The settings as name and number, without the "Setting." prefix. kCount, kName, kGet and kSet all
// go through this list, so they agree on what exists and on the index of each entry.
std::vector<std::pair<std::string, int>> Settings()
{
    const auto v = Load();
    std::vector<std::pair<std::string, int>> out;
    bool any = false;
    for (const auto& [name, value] : v)
        if (name.rfind("Setting.", 0) == 0) {
            // Eight is the length of "Setting.". A stored text that is no number counts as 0.
            out.emplace_back(name.substr(8), static_cast<int>(simstate::GetInt(v, name, 0)));
            any = true;
        }
    // The defaults stand in only while no setting at all is stored. The mere presence of
    // SettingsCleared, whatever its value, keeps the list empty, which is how a device with no
    // settings is simulated.
    if (!any && v.find("SettingsCleared") == v.end())
        for (const auto& [name, value] : kDefaults)
            out.emplace_back(name, value);
    return out;
}

// Hands out a copy, so that Deliver can send without the lock. A window that registers or
// deregisters while handling its message would otherwise wait for a mutex held by its own sender.
std::vector<uint32_t> Windows()
{
    std::lock_guard lock(D().mutex);
    return D().windows;
}

// The driver's data of one scan as bytes: false when the text is no hex.
bool FromHex(const std::string& hex, std::vector<uint8_t>* bytes)
{
    if (hex.size() % 2)
        return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        // A bad digit stops the reading at once; the bytes decoded before it stay in the vector,
        // so the caller must go by the result.
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "4a" gives 4 and 10, hence 0x4A.
        bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// A mailbox message: "scan DWDATA HEX", "failed CODE", "trigger 0|1", "click", "double UNIT".
// A scan is sent whole; one the driver cannot hold, or cannot read, reaches the
// windows as a failed scan instead, never cut.
void Deliver(const std::string& text)
{
    std::istringstream in(text);
    std::string kind, hex;
    unsigned long long a = 0;
    if (!(in >> kind))
        return;
    // The number is optional, as "click" has none. Without it the value stays 0, so a bare
    // "trigger" means released, and a bare "scan" reaches no window.
    const bool hasValue = static_cast<bool>(in >> a);
    // Left empty by a scan without data, which is then delivered as a scan of zero bytes with a
    // null pointer.
    if (hasValue)
        in >> hex;
    std::vector<uint8_t> bytes;
    uint32_t scanFailure = 0;
    if (kind == "scan" && hasValue) {
        // Two digits make one byte, so the size is known before decoding and an oversized text
        // costs no further memory. TooLong looks again after decoding, because text of just the
        // greatest size fits only if its last unit is a terminator.
        if (hex.size() / 2 > kMaxScanBytes)
            scanFailure = kScanTooLong;  // not even read
        else if (!FromHex(hex, &bytes))
            scanFailure = kScanUnreadable;
        else if (TooLong(bytes))
            scanFailure = kScanTooLong;
    }
    // The verdict on the scan was reached once, above, so all windows get the same scan or the
    // same failure.
    for (uint32_t hwnd : Windows()) {
        if (kind == "scan" && hasValue && scanFailure) {
            simhost::Send(hwnd, kFailed, scanFailure, 0);
        } else if (kind == "scan" && hasValue) {
            // The structure and the bytes it points to are locals of this function. A receiver
            // must copy what it wants to keep before it returns from the message.
            OvtSimCopyData cd{static_cast<uintptr_t>(a), static_cast<uint32_t>(bytes.size()),
                              bytes.empty() ? nullptr : bytes.data()};
            simhost::Send(hwnd, kCopyData, 0, reinterpret_cast<intptr_t>(&cd));
        } else if (kind == "failed") {
            simhost::Send(hwnd, kFailed, static_cast<uintptr_t>(a), 0);
        } else if (kind == "trigger") {
            simhost::Send(hwnd, a ? kTriggerDown : kTriggerUp, 0, 0);
        } else if (kind == "click") {
            simhost::Send(hwnd, kSingle, 0, 0);
        } else if (kind == "double") {
            simhost::Send(hwnd, kDouble, static_cast<uintptr_t>(a), 0);
        }
    }
}

bool Send(const std::string& text) { return simmail::Send(kMailbox, text); }

// Copied byte by byte because the caller's buffer need not be aligned for a 32-bit read. The
// caller checks that four bytes are there.
uint32_t U32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Common end of the codes that return data: the size is reported only when the whole answer fits,
// and nothing is copied in part.
uint32_t Answer(void* out, uint32_t outSize, uint32_t* returned, const void* data, uint32_t size)
{
    if (!out || outSize < size)
        return 122;  // ERROR_INSUFFICIENT_BUFFER
    std::memcpy(out, data, size);
    *returned = size;
    return 0;
}

// Reads UTF-16, low byte first, up to a zero unit or maxChars. The buffer must hold 2 * maxChars
// bytes, but needs no terminator.
std::wstring NameFrom(const uint8_t* bytes, uint32_t maxChars)
{
    std::wstring name;
    for (uint32_t i = 0; i < maxChars; i++) {
        const wchar_t c = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (!c)
            break;
        name += c;
    }
    return name;
}

}  // namespace

namespace simscs {

bool IsName(const wchar_t* name) { return name && std::wstring(name) == L"SCS0:"; }

int64_t Open(const wchar_t*, uint32_t, uint32_t* error)
{
    // Driver=0 simulates a device without the scanner driver; the open then fails with 2
    // (ERROR_FILE_NOT_FOUND) and the id 0.
    if (simstate::GetInt(Load(), "Driver", 1) == 0) {
        *error = 2;
        return 0;
    }
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    // Ids count up from kIdBase and are not used again after Close.
    const int64_t id = d.next++;
    d.open.push_back(id);
    *error = 0;
    return id;
}

// Returns 0 or a Windows error code: 87 for a bad parameter, 29 for a failed write, 50 for an
// unknown code. The returned size is written only by Answer, so codes without output leave it
// alone.
uint32_t IoControl(int64_t, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    const auto* bytes = static_cast<const uint8_t*>(in);
    switch (code) {
    case kRegister:
    case kDeregister: {
        // Registering needs eight bytes of input and deregistering four; the window handle is the
        // first four in both.
        if (!in || inSize < (code == kRegister ? 8u : 4u))
            return 87;
        const uint32_t hwnd = U32(bytes);
        if (simstate::GetInt(Load(), "RefuseWindows", 0))
            return 5;
        Driver& d = D();
        // Carries the mailbox handle out of the locked block. Deliver takes the same mutex, so
        // Unlisten must not be called with it held, or it could not wait for a delivery under way.
        uint64_t stop = 0;
        {
            std::lock_guard lock(d.mutex);
            auto it = std::find(d.windows.begin(), d.windows.end(), hwnd);
            if (code == kRegister) {
                // Registering a window again succeeds without a second entry, so it gets each
                // message once and a single deregistration removes it.
                if (it == d.windows.end())
                    d.windows.push_back(hwnd);
                // One mailbox serves all windows of the program. If listening fails the handle
                // stays 0, and the next registration tries again.
                if (!d.mailbox)
                    d.mailbox = simmail::Listen(kMailbox, Deliver);
                return d.mailbox ? 0 : 8;  // ERROR_NOT_ENOUGH_MEMORY
            }
            if (it == d.windows.end())
                return 87;
            d.windows.erase(it);
            // With the last window gone the handle moves to stop and leaves 0 behind, so a later
            // registration starts listening anew.
            if (d.windows.empty())
                std::swap(stop, d.mailbox);
        }
        if (stop)
            simmail::Unlisten(stop);
        return 0;
    }
    case kDisable:
    case kEnable:
        return Store("Enabled", code == kEnable ? L"1" : L"0") ? 0 : 29;
    case kEnabled: {
        const uint32_t on = static_cast<uint32_t>(simstate::GetInt(Load(), "Enabled", 1));
        return Answer(out, outSize, returned, &on, 4);
    }
    case kScan: {
        const auto v = Load();
        // A disabled scanner refuses before anything is counted or sent.
        if (simstate::GetInt(v, "Enabled", 1) == 0)
            return 21;  // ERROR_NOT_READY
        // Counted before the barcode is looked up, so a scan that finds nothing under the beam
        // counts too.
        Store("Scans", std::to_wstring(simstate::GetInt(v, "Scans", 0) + 1));
        const std::wstring next = simstate::Get(v, "NextBarcode", L"");
        if (next.empty())
            return Send("failed 1") ? 0 : 29;  // nothing under the beam
        std::string hex;
        for (wchar_t c : next) {
            char b[8];
            // Low byte first, as FromHex and the windows expect: 'A' (0x41) becomes "4100".
            std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, (c >> 8) & 0xFF);
            hex += b;
        }
        // The message for "AB" with no symbology stored is "scan 3 41004200". A result of 0 says
        // only that the message was sent; the scan itself reaches the windows through Deliver.
        return Send("scan " + std::to_string(simstate::GetInt(v, "NextSymbology", 3)) + " " + hex) ? 0 : 29;
    }
    case kCount: {
        // Callers list the settings by asking for this number and then for each name from 0 to one
        // below it.
        const uint32_t n = static_cast<uint32_t>(Settings().size());
        return Answer(out, outSize, returned, &n, 4);
    }
    case kName: {
        if (!in || inSize < 4)
            return 87;
        const auto settings = Settings();
        const uint32_t i = U32(bytes);
        // MissingSetting: an index the driver refuses, as in a table with a hole.
        if (i >= settings.size() || i == simstate::GetInt(simstate::LoadGroup(kGroup), "MissingSetting", -1))
            return 87;
        // Room for 260 UTF-16 units. At most 259 are filled and the rest is zero, so the name
        // always ends with a terminator. The whole 520 bytes are answered, however short the name.
        uint8_t record[520] = {};
        const std::wstring name = Utf8ToWide(settings[i].first);
        for (size_t k = 0; k < name.size() && k < 259; k++) {
            record[2 * k] = static_cast<uint8_t>(name[k] & 0xFF);
            record[2 * k + 1] = static_cast<uint8_t>((name[k] >> 8) & 0xFF);
        }
        return Answer(out, outSize, returned, record, sizeof record);
    }
    case kGet: {
        if (!in || inSize < 2)
            return 87;
        const std::string name = WideToUtf8(NameFrom(bytes, inSize / 2));
        for (const auto& [n, value] : Settings())
            if (n == name) {
                const int32_t v = value;
                return Answer(out, outSize, returned, &v, 4);
            }
        return 87;
    }
    case kSet: {
        // The input is a fixed record: 260 UTF-16 units of name (520 bytes), then the value as
        // four bytes at offset 520.
        if (!in || inSize != 524)
            return 87;
        const std::string name = WideToUtf8(NameFrom(bytes, 260));
        int32_t value;
        std::memcpy(&value, bytes + 520, 4);
        const auto settings = Settings();
        // Only a setting that is already in the list can be set; a new name is refused, not added.
        if (name.empty() || std::none_of(settings.begin(), settings.end(), [&](auto& s) { return s.first == name; }))
            return 87;
        // Held from load to save so that no other change is lost between them. Settings() has to
        // run before this, as it takes the same mutex, and the plain Load and Save are used below
        // because they do not.
        std::lock_guard lock(simstate::StateMutex());
        auto v = simstate::Load(kGroup);
        // On a new device the defaults are written out along with the change. Storing Beep alone
        // would make Settings() find one stored entry and drop the other five defaults.
        for (const auto& [n, val] : settings)
            if (!v.count("Setting." + n))
                v["Setting." + n] = std::to_wstring(val);
        v["Setting." + name] = std::to_wstring(value);
        return simstate::Save(kGroup, v) ? 0 : 29;
    }
    case kReload: {
        const auto v = Load();
        // Nothing is reloaded, since each call reads the stored values afresh; the request is only
        // counted.
        return Store("Reloads", std::to_wstring(simstate::GetInt(v, "Reloads", 0) + 1)) ? 0 : 29;
    }
    default:
        return 50;
    }
}

void Close(int64_t id)
{
    Driver& d = D();
    std::lock_guard lock(d.mutex);
    d.open.erase(std::remove(d.open.begin(), d.open.end(), id), d.open.end());
}

void Trigger(bool down) { Send(down ? "trigger 1" : "trigger 0"); }

}  // namespace simscs

// Detection and symbology translation of the common library.
extern "C" int scanDetect_IsInternalScannerPresent() { return simstate::GetInt(Load(), "InternalScanner", 1) != 0; }
// Absent unless stored otherwise, whereas the internal scanner is present by default.
extern "C" int scanDetect_IsExternalScannerPresent() { return simstate::GetInt(Load(), "ExternalScanner", 0) != 0; }

extern "C" const wchar_t* scanDetect_GetInternalScannerType()
{
    // The caller gets a bare pointer, so the text is interned: it outlives this call and is not to
    // be freed.
    return simstate::Intern(simstate::Get(Load(), "InternalScannerType", L"SE4500 2D Imager"));
}
extern "C" const wchar_t* scanDetect_GetExternalScannerType()
{
    return simstate::Intern(simstate::Get(Load(), "ExternalScannerType", L""));
}

namespace {
// Our symbology ids and the imager engine's, for the symbologies both decode.
const std::pair<int, int> kImagerIds[] = {
    {1, 0x62}, {2, 0x61}, {3, 0x6A}, {6, 0x65}, {7, 0x69}, {8, 0x63}, {9, 0x45}, {10, 0x44},
    {11, 0x64}, {17, 0x72}, {26, 0x52}, {27, 0x77}, {28, 0x73}, {37, 0x78}, {162, 0x7A},
};
}  // namespace

extern "C" unsigned long Scanner_ZEVRAtoImagerBarcodeSymbology(int symbology, int* result)
{
    // No id stands twice in either column, so the translation is one to one: 3 gives 0x6A, and
    // 0x6A gives 3 again. An id that is not listed leaves the result untouched, and a null result
    // just asks whether there is a translation.
    for (const auto& [ours, imager] : kImagerIds)
        if (ours == symbology) {
            if (result)
                *result = imager;
            return 0;
        }
    return OvtSdkStatus::kValueNotAllowed;
}

extern "C" unsigned long Scanner_ImagerToZevraBarcodeSymbology(int imagerSymbology, int* result)
{
    for (const auto& [ours, imager] : kImagerIds)
        if (imager == imagerSymbology) {
            if (result)
                *result = ours;
            return 0;
        }
    return OvtSdkStatus::kValueNotAllowed;
}

namespace OvtSim {

bool InjectScan(uint32_t dwData, const std::vector<uint8_t>& bytes)
{
    // Refused here so that the caller learns of it at once; Deliver would turn the same data into
    // a failed scan at the windows.
    if (TooLong(bytes))
        return false;
    std::string hex;
    for (uint8_t b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02x", b);
        hex += h;
    }
    return Send("scan " + std::to_string(dwData) + " " + hex);
}

bool InjectScanText(int symbologyId, const std::wstring& text)
{
    // The driver speaks UTF-16: a character above U+FFFF goes as its surrogate pair.
    std::vector<uint8_t> bytes;
    for (char16_t c : ovtsdktext::ToUtf16(text)) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return InjectScan(static_cast<uint32_t>(symbologyId), bytes);
}

bool InjectScanFailure(uint32_t code) { return Send("failed " + std::to_string(code)); }
bool InjectSingleClick() { return Send("click"); }
// The character travels as the decimal number of its UTF-16 unit: 'A' is sent as "double 65".
bool InjectDoubleClick(wchar_t c) { return Send("double " + std::to_string(static_cast<uint32_t>(c) & 0xFFFF)); }

}  // namespace OvtSim
