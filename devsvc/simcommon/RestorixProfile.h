// The backup profile file of the simulated handheld: a magic line, the type and
// content lines, the include list, then each saved file as its path, its size and
// its bytes, and "End". Profiles are files a person can copy, truncate or edit,
// so a profile is read whole and checked before anything is restored from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simrestorix {

struct SavedFile {
    std::wstring path;
    std::string bytes;
};
struct ProfileFile {
    int32_t type = 0;      // 0 files, 1 device settings, 2 both
    uint32_t content = 0;  // bit 0 only
    std::vector<std::wstring> include;
    std::vector<SavedFile> files;
};

// A device path fit for a profile or an included file, or empty.
std::wstring FullPath(const std::wstring& given);

std::string Serialize(const ProfileFile& p);
// False for anything but a whole, well-formed profile.
bool Parse(const std::string& text, ProfileFile& out);

}  // namespace simrestorix
