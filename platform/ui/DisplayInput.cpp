#include "platform/ui/DisplayInput.h"

#include "platform/core/Timers.h"
#include "platform/ui/Input.h"
#include "platform/ui/Screen.h"

namespace {

uintptr_t g_timer = 0;

void PumpDisplay(HWND, UINT, uintptr_t, DWORD)
{
    static InputRouter router;
    ScreenDisplay().PumpInput(router);
}

} // namespace

void StartDisplayInput(UINT periodMs)
{
    if (g_timer)
        return;
    // Read before the work windows post themselves, as the device's own input is.
    g_timer = ::SetInputTimer(periodMs, PumpDisplay);
}

void StopDisplayInput()
{
    if (!g_timer)
        return;
    ::KillTimer(0, g_timer);
    g_timer = 0;
}
