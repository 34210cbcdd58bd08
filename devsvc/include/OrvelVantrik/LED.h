// The handheld's indicator LEDs: each shows a colour by name, steadily or as a
// repeating two-colour pattern run by the LED's pattern thread, and timed pulses
// laid over it by its pulse thread. The library owns the instances, one per LED
// name; an application lets go of one only through Dispose.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::Indicators {

// Colour A for time A, then colour B for time B, repeat times over, then the
// pause; and round again. A time of 0 skips its colour.
struct OVTSDK_API Pattern {
    std::wstring colourA;
    uint32_t timeA = 0;  // ms
    std::wstring colourB;
    uint32_t timeB = 0;  // ms
    uint32_t repeat = 1;
    uint32_t pause = 0;  // ms
};

// Colour names are those of the LED's colour list, and "on" and "off". Every
// operation on a disposed LED throws "This LED may no longer be used (Dispose
// method called).".
class OVTSDK_API LED {
public:
    // "LED Driver not ready" when the driver cannot enumerate (asked again next time).
    static std::vector<std::wstring> EnumerateLEDs();
    // "This device has no LED"; "Invalid LED name.". One name gives one object.
    static LED* GetLEDInstanceName(std::wstring const& name);
    // The first LED (creating all of them when none is in use).
    static LED* GetLEDInstance();

    LED();
    LED(LED const& other);
    LED& operator=(LED const& other);  // copies nothing

    // Stops the LED's threads; the object stays valid but unusable, and
    // GetLEDInstanceName makes a fresh one for the name.
    virtual void Dispose() = 0;
    virtual std::vector<std::wstring> GetColours() = 0;
    virtual std::vector<std::wstring> GetBaseColours() = 0;
    virtual std::wstring GetOnColour() = 0;
    virtual std::wstring GetOffColour() = 0;
    virtual Pattern GetPattern() = 0;
    // "Invalid colour." when either colour is unknown; nothing changes then.
    virtual void SetPattern(Pattern const& pattern) = 0;
    virtual std::wstring GetColour() = 0;
    // "Invalid colour."
    virtual void SetColour(std::wstring const& colour) = 0;
    // Shows colour for ms (at least 100) over the pattern: in place of it, or with
    // combine OR-ed into it; a combine pulse sharing a colour bit with a running
    // one only extends that one (when extend is set). ms <= 0 does nothing;
    // "Invalid pulse colour".
    virtual void Pulse(std::wstring const& colour, int ms, bool combine, bool extend) = 0;

protected:
    virtual ~LED();
};

}  // namespace OrvelVantrik::Indicators
