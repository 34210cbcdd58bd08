// The locale record as found on the device: any bytes read as three values in
// range, and changing one value keeps the two others as they were read.
#include "platform/base/Resources.h"
#include "tests/FuzzDevice.h"

#include <cstdint>
#include <cstdlib>
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    WriteFuzzInput(L"\\Windows\\Locale.dat", data, size);
    const LCID user = GetUserDefaultLCID(), system = GetSystemDefaultLCID();
    const LANGID ui = GetUserDefaultUILanguage();
    if (user > 0xFFFF || system > 0xFFFF)
        __builtin_trap();
    const LANGID other = ui == LANG_ID_ENGLISH ? LANG_ID_CHINESE : LANG_ID_ENGLISH;
    if (!SetUserDefaultUILanguage(other))
        std::abort();
    if (GetUserDefaultUILanguage() != other || GetUserDefaultLCID() != user || GetSystemDefaultLCID() != system)
        __builtin_trap();
    return 0;
}
