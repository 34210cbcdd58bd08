// Backup profile files as a person might leave them (copied half, edited, from
// another device): whatever the bytes, the reader keeps to the file, accepts only
// what it can restore, and what it accepts writes out and reads back the same.
#include "devsvc/simcommon/RestorixProfile.h"

#include <cstdlib>
#include <string>
#include "tests/FuzzBounds.h"

using namespace simrestorix;

namespace {
bool Same(const ProfileFile& a, const ProfileFile& b)
{
    if (a.type != b.type || a.content != b.content || a.include != b.include || a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].path != b.files[i].path || a.files[i].bytes != b.files[i].bytes)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProfileFile p;
    if (!Parse(text, p))
        return 0;
    if (p.type < 0 || p.type > 2 || p.content > 1)
        std::abort();
    size_t bytes = 0;
    for (const auto& f : p.files) {
        if (f.path.empty() || f.path.size() > 259)
            std::abort();
        bytes += f.bytes.size();
    }
    if (bytes > size)
        std::abort();
    ProfileFile again;
    if (!Parse(Serialize(p), again) || !Same(p, again))
        std::abort();
    return 0;
}
