// The navigation settings file on arbitrary bytes: whatever it holds, the options
// the engine keeps are ones the option dialog could have set, and every info field
// shows its quantity or "??".
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tests/FuzzDevice.h"
#include "tools/nav/NavEngine.h"
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    WriteFuzzInput(L"\\PelagorNavPar", data, size);
    CNavEngine nav;
    nav.SetSettingsPath(L"\\PelagorNavPar");
    nav.LoadSettings();
    const NavStaketoutPointOption& o = nav.m_NavStaketoutPointOption;
    if (!std::isfinite(o.dPromptRange) || o.dPromptRange < 0.01) std::abort();
    if (o.nFrom < 0 || o.nFrom > 2 || (o.nShowTrack != 0 && o.nShowTrack != 1) ||
        (o.nSelectPoint != 0 && o.nSelectPoint != 1))
        std::abort();
    for (int field = 0; field < 4; ++field) {
        const int code = *nav.InfoCode(field);
        if ((code < 1 || code > 7) && nav.GetInfoText(code) != L"??") std::abort();
    }
    return 0;
}
