// LEDs of the simulated handheld ("led" group). Every change of what an LED
// shows is stamped on the library's clock and kept: in memory for this process,
// and the last ones in the state file for a person with the tool.
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr const char* kGroup = "led";
// A fresh LED_Set rewrites the LED's whole trail, so this also bounds how long the trail line in
// the file can grow.
constexpr size_t kKeptInFile = 32;
// Reaching this count drops the older half in one go, so the costly shift of the vector comes once
// per 50000 changes and not at each one.
constexpr size_t kKeptInMemory = 100000;

// Indexed by colour id, not by the position passed to LED_Set. Ids 1 and 2 combine to 3, which is
// why Amber stands there.
const wchar_t* const kColourNames[] = {L"Off", L"Red", L"Green", L"Amber", L"Blue"};

struct LedSpec {
    const wchar_t* name;
    std::vector<uint32_t> base;
    std::vector<uint32_t> colours;  // positions combine bitwise: Red|Green is Amber
    uint32_t on;
    uint32_t off;
    uint32_t initial;
};
// The table is allocated once and not freed, so an LED call made while the process is exiting
// still finds it. TheClock and TheTimelines keep their objects the same way.
const std::vector<LedSpec>& Specs()
{
    static const auto* specs = new std::vector<LedSpec>{
        {L"Status", {1, 2}, {0, 1, 2, 3}, 2, 0, 0},
        {L"Radio", {4}, {0, 4}, 4, 0, 0},
    };
    return *specs;
}

struct Clock {
    std::shared_mutex mutex;
    bool installed = false;
    OvtSimClock clock{};
};
Clock& TheClock()
{
    static auto* c = new Clock;
    return *c;
}

// The shared lock is held while the installed clock runs, so ovtsim_SetClock cannot swap it in the
// middle of a call. A clock callback must therefore not call ovtsim_SetClock. Without an installed
// clock the time comes from the steady clock, which does not jump when the wall time is set.
uint64_t NowMs()
{
    Clock& c = TheClock();
    {
        std::shared_lock lock(c.mutex);
        if (c.installed)
            return c.clock.nowMs();
    }
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

struct Timelines {
    std::mutex mutex;
    std::map<std::wstring, std::vector<OvtSim::LedChange>> changes;
};
Timelines& TheTimelines()
{
    static auto* t = new Timelines;
    return *t;
}

// The LED's record in the state file. Not synced to disk: it is a diagnostic
// trail, and a sync per colour change would slow the pattern down.
void StoreChange(const std::wstring& led, const std::vector<OvtSim::LedChange>& changes)
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    const std::string key = WideToUtf8(led);
    v[key + ".Colour"] = changes.back().colour;
    std::wstring trail;
    // Starts at the oldest change still kept: with 40 changes i begins at 8, with 32 or fewer at
    // 0. Entries are joined as "1500=Red;1700=Off;".
    for (size_t i = changes.size() > kKeptInFile ? changes.size() - kKeptInFile : 0; i < changes.size(); i++)
        trail += std::to_wstring(changes[i].ms) + L"=" + changes[i].colour + L";";
    v[key + ".Timeline"] = trail;
    std::string out;
    for (const auto& [name, value] : v)
        out += name + "=" + WideToUtf8(value) + "\n";
    // The parent comes first in the list because CreateDirectoryW makes one level only.
    for (const wchar_t* folder : {L"\\Windows", simstate::kFolder})
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(folder);
    const auto host = ResolveHostPath(std::wstring(simstate::kFolder) + L"\\led.txt");
    if (!host)
        return;
    // The text goes to a second file that is then renamed over the old one, so a reader sees
    // either the old record or the new one, not half of it.
    const std::string temp = *host + ".new";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        // fclose can still fail while flushing, so both results must be good before the old file
        // is replaced. Otherwise the temporary file is removed and the previous record stays.
        const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        if (std::fclose(f) == 0 && ok)
            std::rename(temp.c_str(), host->c_str());
        else
            std::remove(temp.c_str());
    }
}

}  // namespace

// On entry *count is the capacity of 'table', on success the number of LEDs present, even if fewer
// fitted. A caller can pass 0 with a null table to learn the size first.
extern "C" unsigned long LED_Enumerate(LED_Descriptor* table, uint32_t* count)
{
    if (!count || (*count > 0 && !table))
        return OvtSdkStatus::kInvalidArgument;
    const auto v = simstate::LoadGroup(kGroup);
    if (simstate::GetInt(v, "DriverReady", 1) == 0)
        return OvtSdkStatus::kNoDevice;
    const auto& specs = Specs();
    // "Present" at 0 is a success with no LEDs, whereas "DriverReady" at 0 above is an error.
    const uint32_t present = simstate::GetInt(v, "Present", 1) == 0 ? 0 : static_cast<uint32_t>(specs.size());
    for (uint32_t i = 0; i < present && i < *count; i++) {
        LED_Descriptor& d = table[i];
        d = LED_Descriptor{};
        // The record was zeroed just above, so what follows a name of up to 31 characters stays
        // zero.
        std::wcsncpy(d.name, specs[i].name, 31);
        d.baseColourCount = static_cast<uint32_t>(specs[i].base.size());
        std::copy(specs[i].base.begin(), specs[i].base.end(), d.baseColours);
        d.colourCount = static_cast<uint32_t>(specs[i].colours.size());
        std::copy(specs[i].colours.begin(), specs[i].colours.end(), d.colours);
        d.onColour = specs[i].on;
        d.offColour = specs[i].off;
        d.initialIndex = specs[i].initial;
    }
    *count = present;
    return 0;
}

extern "C" unsigned long LED_GetColourName(uint32_t colourId, wchar_t* buffer, uint32_t size)
{
    if (!buffer || size == 0 || colourId >= std::size(kColourNames))
        return OvtSdkStatus::kInvalidArgument;
    std::wcsncpy(buffer, kColourNames[colourId], size - 1);
    // wcsncpy writes no terminator when the name fills the space: with size 4, "Green" is cut to
    // "Gre" and ended here.
    buffer[size - 1] = 0;
    return 0;
}

extern "C" unsigned long LED_Set(uint32_t led, uint32_t value)
{
    const auto& specs = Specs();
    if (led >= specs.size())
        return OvtSdkStatus::kInvalidArgument;
    const LedSpec& spec = specs[led];
    // 'value' is a position in the LED's colour list. For Radio, 1 selects id 4 and gives "Blue";
    // a position past the list, such as 7, is recorded as "#7".
    const std::wstring colour =
        value < spec.colours.size() ? kColourNames[spec.colours[value]] : L"#" + std::to_wstring(value);
    std::vector<OvtSim::LedChange> snapshot;
    {
        Timelines& t = TheTimelines();
        std::lock_guard lock(t.mutex);
        auto& changes = t.changes[spec.name];
        if (!changes.empty() && changes.back().colour == colour)
            return 0;  // what it already shows
        if (changes.size() >= kKeptInMemory)
            changes.erase(changes.begin(), changes.begin() + kKeptInMemory / 2);
        // The clock is read with the timelines mutex held, which keeps the stamps in the order of
        // the entries. A clock callback must not call LED_Set or LedTimeline, as they take the
        // same mutex.
        changes.push_back({NowMs(), colour});
        snapshot.assign(changes.size() > kKeptInFile ? changes.end() - kKeptInFile : changes.begin(), changes.end());
    }
    // Works on a copy of the last entries, after the timelines mutex is released, so file work
    // does not hold up LedTimeline and the two mutexes are not nested.
    StoreChange(spec.name, snapshot);
    return 0;
}

extern "C" void LED_Dispose() {}

extern "C" void ovtsim_SetClock(const OvtSimClock* clock)
{
    Clock& c = TheClock();
    std::unique_lock lock(c.mutex);
    // A null pointer uninstalls the clock and NowMs goes back to the steady clock.
    c.installed = clock != nullptr;
    if (clock)
        c.clock = *clock;
}

namespace OvtSim {

namespace {
// False means that no clock is installed and 'f' was not run; the three functions below pass that
// on to their caller.
template <class F>
bool WithClock(F f)
{
    Clock& c = TheClock();
    std::shared_lock lock(c.mutex);
    if (!c.installed)
        return false;
    f(c.clock);
    return true;
}
}  // namespace

bool UseManualClock()
{
    return WithClock([](const OvtSimClock& c) { c.useManual(); });
}
bool UseRealClock()
{
    return WithClock([](const OvtSimClock& c) { c.useReal(); });
}
bool AdvanceClock(uint64_t ms)
{
    return WithClock([ms](const OvtSimClock& c) { c.advance(ms); });
}

// Returns a copy, so the caller can walk it while LED_Set goes on. An LED that is unknown or has
// not changed yet gives an empty list.
std::vector<LedChange> LedTimeline(const std::wstring& led)
{
    Timelines& t = TheTimelines();
    std::lock_guard lock(t.mutex);
    auto it = t.changes.find(led);
    return it == t.changes.end() ? std::vector<LedChange>{} : it->second;
}

// Clears memory only; the state file keeps its trail until the next change. That next LED_Set is
// recorded even if it repeats the colour shown before, since there is no last entry to compare
// with.
void ClearLedTimelines()
{
    Timelines& t = TheTimelines();
    std::lock_guard lock(t.mutex);
    t.changes.clear();
}

}  // namespace OvtSim
