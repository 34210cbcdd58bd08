// Command lines a test sends to a driven program: whatever the bytes, a line is
// either refused or read into values in range, and a text it carries comes back
// unchanged through the answer escaping.
#include "shell/app/DriveCommand.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    DriveCommand c;
    std::string error;
    if (!ParseDriveCommand(line, c, &error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (c.id < 0 || c.id > 65535 || !std::isfinite(c.seconds) || c.seconds < 0 || c.seconds > 86400)
        __builtin_trap();
    std::wstring back;
    if (!UnescapeDriveText(EscapeDriveText(c.text), back) || back != c.text)
        __builtin_trap();
    if (EscapeDriveText(c.text).find('\n') != std::string::npos)
        __builtin_trap();
    return 0;
}
