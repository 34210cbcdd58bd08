// Window timers on the platform clock. A due timer makes one WM_TIMER when its
// thread's queue has nothing else; a timer that is due again before its message
// was taken still gives a single WM_TIMER, so a slow handler never builds a backlog.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Messages.h"

#include <cstdint>

// Period below this is raised to it, as on the device.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

// Starts or restarts timer 'id' of a window; the window's thread gets the WM_TIMERs.
// With hwnd 0 a new id is chosen and the timer belongs to the calling thread.
// Returns the id, or 0 on failure.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc = nullptr);
BOOL KillTimer(HWND hwnd, uintptr_t id);
// A thread timer that reads the person's input (the display's): once due, its
// WM_TIMER comes before posted messages and paints, so a window that keeps
// posting itself work never holds the input back. The id, or 0 on failure.
uintptr_t SetInputTimer(UINT elapseMs, TIMERPROC proc);
