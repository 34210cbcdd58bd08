// The mount-point list fetched from a caster's source table: "\Application
// Data\MPConfig", one "mountpoint[/identifier][/format]" per line. The list is
// the caster's, kept for the next time the external-source dialog opens: nobody
// edits it, and a fetched table replaces it whole.
#pragma once
#include "platform/base/SafeWrite.h"

#include <string>
#include <string_view>
#include <vector>

std::wstring MountPointFilePath();
// The entry of one "STR;" record (the text after "STR;"): the mount point, then
// "/" and the identifier and "/" and the format when they are not empty.
std::wstring MountPointEntry(std::wstring_view record);
// Replaces the list with `entries` in one safe rewrite: a refused or failed
// write leaves the list as it was, never a part of the new one.
FileResult WriteMountPointFile(const std::vector<std::wstring>& entries);
// The most entries the list holds, and the dialog shows.
inline constexpr size_t kMaxMountPointEntries = 201;
// At most kMaxMountPointEntries entries, up to the first empty line. A file larger than any settings
// file is refused (no entries, and `refused` set when given).
std::vector<std::wstring> ReadMountPointFile(bool* refused = nullptr);
