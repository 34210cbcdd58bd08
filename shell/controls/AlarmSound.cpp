/*
 * Picks a sound file that exists, falling back to a default for an empty path, and starts it
 * without waiting for it to end.
 */
#include "shell/controls/AlarmSound.h"

#include "platform/base/DeviceFs.h"
#include "platform/ui/Sound.h"
#include "shell/helpers/ProgramFolders.h"

BOOL CAlarmSound::Play(const std::wstring& path)
{
    std::wstring chosen = path;
    while (!chosen.empty() && chosen.back() == L' ')
        chosen.pop_back();
    if (chosen.empty()) {
        chosen = std::wstring(kSettingsFolder) + L"\\Wav\\Alarm5.wav";
        if (GetFileAttributesW(chosen) == INVALID_FILE_ATTRIBUTES)
            chosen = L"\\Windows\\Infend.wav";
    }
    // A named file that is missing ends here; only an empty path gets a fallback.
    if (GetFileAttributesW(chosen) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return sndPlaySoundW(chosen.c_str(), SND_ASYNC);
}
