// Shared by the device file system's sources; not for other layers.
#pragma once

#include "platform/base/DeviceFs.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devicefs {

// Host facts of one path, with the creation time already chosen.
struct HostStat {
    bool isDirectory = false;
    bool readOnly = false;
    uint64_t size = 0;
    int64_t creationTime = 0;
    int64_t writeTime = 0;
    int64_t accessTime = 0;
};
std::optional<HostStat> StatHost(const std::string& hostPath);

DWORD AttributesOf(const HostStat& st);
FILETIME ToFileTime(int64_t unixSeconds);

void ForgetCreationTime(const std::string& hostPath);
void MoveCreationTime(const std::string& from, const std::string& to);

// Marks the temporary files of safe rewrites; a crash can leave one behind, and
// listings never show them.
inline constexpr std::string_view kTemporaryMarker = ".pelagor-tmp-";

// ResolveHostPath with the last error set on failure.
std::optional<std::string> Resolve(std::wstring_view devicePath);

}  // namespace devicefs
