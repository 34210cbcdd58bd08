// The project's background-set and image-list files on arbitrary bytes: both
// readers take whatever lines they can, never more entries than the file has
// line ends, and a list they read is written and read again without harm.
#include <cstdint>
#include <cstdlib>

#include "mapview/engine/BackgroundSetFile.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput(L"\\Maps\\set.pcg", data, size);
    size_t lineEnds = 0;
    for (size_t i = 0; i < size; ++i)
        lineEnds += data[i] == '\n' || data[i] == '\r';
    BackgroundFileList set, images;
    if (!ReadBackgroundSetFile(set, L"\\Maps\\set.pcg") || !ReadImageListFile(images, L"\\Maps\\set.pcg"))
        std::abort();
    if (set.items.size() > lineEnds || images.items.size() != set.items.size())
        std::abort();
    if (!WriteBackgroundSetFile(set, L"\\Maps\\again.pcg"))
        std::abort();
    BackgroundFileList again;
    if (!ReadBackgroundSetFile(again, L"\\Maps\\again.pcg") || again.items.size() > set.items.size())
        std::abort();
    return 0;
}
