// Sound over the common library: its one decision is which exception a refused
// tone becomes.
#include <OrvelVantrik/Sound.h>

#include "OvtSdkCommon.h"
#include "devsvc/common/DeviceHost.h"

#include <stdexcept>

namespace OrvelVantrik::Sound {

bool HasBeeper() { return HasBeeperCommon(); }

void PlayTone(int frequency, int durationMs, int volume)
{
    const unsigned long status = PlayToneCommon(frequency, durationMs, volume);
    if (status == 0)
        return;
    char text[260] = {};
    int argumentError = 0;
    GetPlayToneErrorMessage(status, text, 260, &argumentError);
    text[259] = 0;
    if (argumentError)
        throw std::invalid_argument(text);
    throw std::runtime_error(text);
}

void PlayRepeatingWave(std::wstring& wave, int intervalMs)
{
    ovtsdk::EnsureDeviceHost();  // the wave is a file of the device
    ovtsdkerrors_throwError(Sound_PlayRepeatingWave(wave.c_str(), intervalMs));
}

void StopRepeatingWave() { ovtsdkerrors_throwError(Sound_StopRepeatingWave()); }

}  // namespace OrvelVantrik::Sound
