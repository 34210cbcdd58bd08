// The mount-point list fetched from a caster's source table: "\Application
// Data\MPConfig", one "mountpoint[/identifier][/format]" per line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

std::wstring MountPointFilePath();
// The entry of one "STR;" record (the text after "STR;"): the mount point, then
// "/" and the identifier and "/" and the format when they are not empty.
std::wstring MountPointEntry(std::wstring_view record);
// Writes one entry; the first of a fetch starts the file anew.
bool WriteMountPointEntry(const std::wstring& entry, bool first);
// At most 201 entries, up to the first empty line. A file larger than any settings
// file is refused (no entries, and `refused` set when given).
std::vector<std::wstring> ReadMountPointFile(bool* refused = nullptr);
