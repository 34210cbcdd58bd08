// The drawing layer makes its stock objects on their first use and keeps them to the
// end, the default font's file among them (some 12 MB): a fuzz target that draws makes
// them before it counts an input's memory (tests/FuzzBounds.h), so that the bound
// measures the reader, not what the program holds from its start.
#pragma once
#include "platform/gdi/GdiObjects.h"

inline void MakeStockObjects() {
    static const HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    (void)font;
}
