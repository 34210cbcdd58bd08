// The device's sound call. A WAV file is handed to the host's player where the
// host has one; every call is recorded, so tests can see what was played.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;

// Plays the WAV at a device path: with SND_ASYNC it returns at once, else when
// the sound has ended. FALSE when the file is missing or not a WAV file.
BOOL sndPlaySoundW(LPCWSTR devicePath, UINT flags);

struct PlayedSound {
    std::wstring path;
    UINT flags = 0;
    bool accepted = false;  // a readable WAV file
};
std::vector<PlayedSound> PlayedSounds();
void ClearPlayedSounds();

// Plays a host file, waiting or not; returns whether the host could start it.
// The default runs "aplay" when the host has it; tests may install a silent one.
using HostSoundPlayer = std::function<bool(const std::string& hostPath, bool wait)>;
HostSoundPlayer SetHostSoundPlayer(HostSoundPlayer player);
