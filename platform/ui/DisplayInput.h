// Connects the display back end to the UI thread: its input (mouse as stylus,
// keyboard as keys) is read every few milliseconds by a thread timer and fed to
// the input routing, so a person can drive the program through the SDL window.
#pragma once

#include "platform/base/WinTypes.h"

void StartDisplayInput(UINT periodMs = 15);
void StopDisplayInput();
