// The handheld's beeper and its repeating wave sound.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <string>

namespace OrvelVantrik::Sound {

OVTSDK_API bool HasBeeper();
// A tone of frequency (Hz), duration (ms) and volume. A tone the device refuses
// as out of range throws std::invalid_argument, any other failure
// std::runtime_error, each with the device's own sentence.
OVTSDK_API void PlayTone(int frequency, int durationMs, int volume);
// Plays a wave file of the device again and again, intervalMs apart, until stopped.
OVTSDK_API void PlayRepeatingWave(std::wstring& wave, int intervalMs);
OVTSDK_API void StopRepeatingWave();

}  // namespace OrvelVantrik::Sound
