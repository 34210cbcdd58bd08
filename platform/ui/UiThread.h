// Per-thread set-up of the window layer: the filter that gives windows their
// PreTranslateMessage before dispatch (dialog keys among them); an open
// pop-up menu takes every key.
#pragma once

#include "platform/core/Messages.h"

// Installs the filter on the calling thread once; called by every window creation.
void EnsureUiThread();
// Runs the PreTranslateMessage chain for one message; true when it was handled.
bool PreTranslateChain(MSG& msg);
