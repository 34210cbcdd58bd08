// The project's background-set and image-list files on arbitrary bytes: both
// readers take whatever lines they can, never more entries than the file has
// line ends; the first save of a list reads back as the same entries and keeps
// every line that named no entry byte for byte.
#include <cstdint>
#include <cstdlib>

#include "mapview/engine/BackgroundSetFile.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

namespace {
std::vector<std::pair<int, std::wstring>> Entries(const BackgroundFileList& list)
{
    std::vector<std::pair<int, std::wstring>> entries;
    for (const BackgroundFileItem& item : list.items) entries.emplace_back(item.enabled, item.path);
    return entries;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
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
    std::string saved;
    if (!ReadWholeFile(L"\\Maps\\again.pcg", saved))
        std::abort();
    const std::string_view rest = set.keptRest;
    if (saved.size() < rest.size() || saved.compare(saved.size() - rest.size(), rest.size(), rest) != 0)
        std::abort();
    const std::string_view lines = std::string_view(saved).substr(0, saved.size() - rest.size());
    if (!roundtrip::HoldsEveryRow(lines, set.keptLines,
                                  [](std::string_view f) { return roundtrip::TextFileRows(f, false); }))
        std::abort();
    BackgroundFileList again;
    if (!ReadBackgroundSetFile(again, L"\\Maps\\again.pcg") || Entries(again) != Entries(set) ||
        again.keptLines != set.keptLines || again.keptRest != set.keptRest)
        std::abort();
    return 0;
}
