// Faults asked of the capture drivers ("faults" group: "<driver>.<code in hex>" =
// "<kind> <times left>", times -1 for every request), and the dispatch of their
// requests.
#include "Capture.h"
#include "State.h"

#include "platform/base/Text.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Requests are routed by handle number: the id alone tells which driver opened it, so callers keep
// no driver pointer. IoControl first takes the fault planned for that driver and code. Fail and
// Busy end the request before the driver sees it, while Short, Long and Garbage let it run and
// then distort a successful result. SetDriverFault writes the entries that TakeFault reads and
// counts down, and both must build the name through Key.
constexpr const char* kGroup = "faults";

// L"IMG" with 0x8005202B gives "IMG.8005202B": eight upper-case digits, zero-padded, so an entry
// written by hand has to match that form.
std::string Key(const std::wstring& driver, uint32_t code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", code);
    return WideToUtf8(driver) + "." + hex;
}

const char* KindName(OvtSim::DriverFault f)
{
    switch (f) {
    case OvtSim::DriverFault::Fail: return "fail";
    case OvtSim::DriverFault::Busy: return "busy";
    case OvtSim::DriverFault::Short: return "short";
    case OvtSim::DriverFault::Long: return "long";
    case OvtSim::DriverFault::Garbage: return "garbage";
    default: return "none";
    }
}

// The fault for this request, counted off.
OvtSim::DriverFault TakeFault(const std::wstring& driver, uint32_t code)
{
    const std::string key = Key(driver, code);
    // Held from load to save, so two requests cannot both take the last remaining fault.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    auto it = v.find(key);
    if (it == v.end())
        return OvtSim::DriverFault::None;
    const std::string text = WideToUtf8(it->second);
    char kind[16] = {};
    // Stays -1 when the text holds a kind without a count, so a bare "busy" applies to every
    // request.
    long long times = -1;
    if (std::sscanf(text.c_str(), "%15s %lld", kind, &times) < 1)
        return OvtSim::DriverFault::None;
    OvtSim::DriverFault f = OvtSim::DriverFault::None;
    for (auto k : {OvtSim::DriverFault::Fail, OvtSim::DriverFault::Busy, OvtSim::DriverFault::Short,
                   OvtSim::DriverFault::Long, OvtSim::DriverFault::Garbage})
        if (std::strcmp(kind, KindName(k)) == 0)
            f = k;
    // "busy 2" is saved back as "busy 1", and the next request removes the entry. A negative count
    // is left as it stands.
    if (times > 0) {
        if (times == 1)
            v.erase(it);
        else
            it->second = Utf8ToWide(std::string(kind) + " " + std::to_string(times - 1));
        simstate::Save(kGroup, v);
    }
    return f;
}

}  // namespace

namespace simcapture {

bool IsName(const wchar_t* name)
{
    for (const Driver* d = Drivers(); d->faultName; d++)
        if (d->isName(name))
            return true;
    return false;
}

int64_t Open(const wchar_t* name, uint32_t access, uint32_t* error)
{
    for (const Driver* d = Drivers(); d->faultName; d++)
        if (d->isName(name))
            return d->open(name, access, error);
    *error = 2;  // ERROR_FILE_NOT_FOUND
    return 0;
}

static const Driver* Of(int64_t id)
{
    // The list ends at the entry without a faultName. A driver based at 41 << 40 owns ids up to,
    // but not including, 42 << 40, so bases must lie at least 2^40 apart.
    for (const Driver* d = Drivers(); d->faultName; d++)
        if (id >= d->idBase && id < d->idBase + (int64_t(1) << 40))
            return d;
    return nullptr;
}

bool Owns(int64_t id) { return Of(id) != nullptr; }

uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned)
{
    uint32_t count = 0;
    if (!returned)
        returned = &count;
    *returned = 0;
    const Driver* d = Of(id);
    if (!d)
        return 6;  // ERROR_INVALID_HANDLE
    // Taken after the handle check, so a request on an unknown id uses up no fault.
    const OvtSim::DriverFault f = TakeFault(d->faultName, code);
    if (f == OvtSim::DriverFault::Fail)
        return 31;  // ERROR_GEN_FAILURE
    if (f == OvtSim::DriverFault::Busy)
        return 170;  // ERROR_BUSY
    const uint32_t error = d->ioControl(id, code, in, inSize, out, outSize, returned);
    if (error != 0)
        return error;
    // An answer of 522 bytes is reported as 261; the buffer itself keeps the full answer.
    if (f == OvtSim::DriverFault::Short)
        *returned = *returned / 2;
    else if (f == OvtSim::DriverFault::Long)
        *returned = *returned + 8;  // claims more than it wrote
    else if (f == OvtSim::DriverFault::Garbage && out)
        for (uint32_t i = 0; i < outSize; i++)
            static_cast<uint8_t*>(out)[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
    return 0;
}

void Close(int64_t id)
{
    if (const Driver* d = Of(id))
        d->close(id);
}

}  // namespace simcapture

namespace OvtSim {

bool SetDriverFault(const std::wstring& driver, uint32_t code, DriverFault fault, int times)
{
    if (fault == DriverFault::None) {
        std::lock_guard lock(simstate::StateMutex());
        auto v = simstate::Load(kGroup);
        v.erase(Key(driver, code));
        return simstate::Save(kGroup, v);
    }
    return SetValue(kGroup, Key(driver, code), Utf8ToWide(std::string(KindName(fault)) + " " + std::to_string(times)));
}

}  // namespace OvtSim
