// CAlarmSound: the alarm played when a point's collection completes and when
// the stakeout target is reached. Playback runs in the background, so the
// caller (often a handler the serial readers wait on) is never held up.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

class CAlarmSound {
public:
    virtual ~CAlarmSound() = default;
    // Plays `path` (trailing blanks ignored), or with an empty path the settings
    // folder's "\Wav\Alarm5.wav" when present, else "\Windows\Infend.wav".
    // Nonzero when playback started; 0 when there is no such file.
    BOOL Play(const std::wstring& path);
};
