// The simulated handheld's beeper and wave player ("sound" group): tones are
// recorded, not heard, so a test or a person can see what was played.
#include "OvtSdkSimulator.h"
#include "State.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

#include <cstdio>
#include <mutex>

namespace {

// PlayToneCommon checks a tone, adds it to a list in memory and writes the latest ones to the
// "sound" group, where other programs can read them. A refusal comes back as a status, which
// GetPlayToneErrorMessage turns into a sentence. The repeating wave exists only as two stored
// values, its path and interval, set and erased by the last two calls. Changes to the group hold
// the state mutex from load to save.
constexpr const char* kGroup = "sound";
constexpr size_t kKeptInFile = 32;

// Refusals of a tone, each with its own sentence.
constexpr unsigned long kFrequency = 0x20000040;
constexpr unsigned long kDuration = 0x20000041;
constexpr unsigned long kVolume = 0x20000042;
constexpr unsigned long kBeeperFailed = 0x20000043;

struct Played {
    std::mutex mutex;
    std::vector<OvtSim::Tone> tones;
};
Played& ThePlayed()
{
    static auto* p = new Played;
    return *p;
}

}  // namespace

bool HasBeeperCommon() { return simstate::GetInt(simstate::LoadGroup(kGroup), "Beeper", 1) != 0; }

unsigned long PlayToneCommon(int frequency, int durationMs, int volume)
{
    if (frequency < 20 || frequency > 20000)
        return kFrequency;
    if (durationMs < 1 || durationMs > 10000)
        return kDuration;
    if (volume < 0 || volume > 100)
        return kVolume;
    // The state mutex comes first and the list's own mutex inside it; keep this order.
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    if (simstate::GetInt(v, "Beeper", 1) == 0)
        return OvtSdkStatus::kNoDevice;
    if (simstate::GetInt(v, "Broken", 0) != 0)
        return kBeeperFailed;
    std::wstring trail;
    {
        Played& p = ThePlayed();
        std::lock_guard played(p.mutex);
        p.tones.push_back({frequency, durationMs, volume});
        // The list in memory keeps every tone, the file only the last 32. With 40 tones the loop
        // runs from index 8 to 39; with 32 or fewer it starts at 0.
        for (size_t i = p.tones.size() > kKeptInFile ? p.tones.size() - kKeptInFile : 0; i < p.tones.size(); i++)
            trail += std::to_wstring(p.tones[i].frequency) + L"Hz/" + std::to_wstring(p.tones[i].durationMs) + L"ms/" +
                     std::to_wstring(p.tones[i].volume) + L";";
    }
    // Replaces the earlier text, oldest tone first. One tone of 1000 Hz, 200 ms and volume 50
    // reads "1000Hz/200ms/50;".
    v["Tones"] = trail;
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

void GetPlayToneErrorMessage(unsigned long status, char* buffer, int size, int* argumentError)
{
    const char* text = "The tone could not be played.";
    // Stays true only for the three range refusals, where the caller passed a bad argument; a
    // device fault or an unknown status clears it.
    bool argument = true;
    switch (status) {
    case kFrequency: text = "Tone frequency out of range (20 to 20000 Hz)."; break;
    case kDuration: text = "Tone duration out of range (1 to 10000 ms)."; break;
    case kVolume: text = "Tone volume out of range (0 to 100)."; break;
    case OvtSdkStatus::kNoDevice: text = "This device has no beeper."; argument = false; break;
    case kBeeperFailed: text = "The beeper failed."; argument = false; break;
    default: argument = false; break;
    }
    // A text longer than the buffer is cut, and still ends with a terminator.
    if (buffer && size > 0)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
    if (argumentError)
        *argumentError = argument ? 1 : 0;
}

extern "C" unsigned long Sound_PlayRepeatingWave(const wchar_t* wave, int intervalMs)
{
    if (!wave || !*wave || intervalMs < 0)
        return OvtSdkStatus::kInvalidArgument;
    // The wave is a path on the device, so the chosen root has to be in force before the file is
    // looked up.
    simstate::EnsureRoot();
    const DWORD attributes = GetFileAttributesW(wave);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return OvtSdkStatus::kNotFound;
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    v["RepeatingWave"] = wave;
    v["RepeatInterval"] = std::to_wstring(intervalMs);
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

extern "C" unsigned long Sound_StopRepeatingWave()
{
    std::lock_guard lock(simstate::StateMutex());
    auto v = simstate::Load(kGroup);
    // Tells whether there was an entry to erase. If not, the file is left unwritten.
    if (!v.erase("RepeatingWave"))
        return 0;  // nothing playing: nothing to stop
    v.erase("RepeatInterval");
    return simstate::Save(kGroup, v) ? 0 : OvtSdkStatus::kStorageFailed;
}

namespace OvtSim {

std::vector<Tone> TonesPlayed()
{
    Played& p = ThePlayed();
    std::lock_guard lock(p.mutex);
    // Returns a copy, so the caller can go through it while further tones are played.
    return p.tones;
}

}  // namespace OvtSim
