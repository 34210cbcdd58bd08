#pragma once
#include <string>

#include <cstdint>

// Says, in a "Warning" box, that a file the program reads for the user's work is
// there but was not read, and why: larger than such a file can be (its size and the
// bound it was read with, the settings files' unless told), or unreadable. The file
// is left as it is. Does nothing for a file that is simply not there: a new project
// has none. Returns whether it said so.
bool WarnIfFileNotRead(const std::wstring& devicePath, uint64_t boundBytes = 0);

// "<action> <file> Failed!" ("Open Data File"), the reason on a line of its own
// when there is one: the text of an error box about a file that could not be
// opened or made.
std::wstring FileActionFailedText(const std::wstring& action, const std::wstring& file, const std::wstring& reason = {});
