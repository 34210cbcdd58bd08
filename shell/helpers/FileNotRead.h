#pragma once
#include <string>

// Says, in a "Warning" box, that a file the program reads for the user's work is there
// but could not be read (damaged, or larger than such a file can be) and was left as
// it is. Does nothing for a file that is simply not there: a new project has none.
// Returns whether it said so.
bool WarnIfFileNotRead(const std::wstring& devicePath);
