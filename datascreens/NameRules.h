// Names the user types for files and projects: they become parts of device
// paths and values of one-line records.
#pragma once

#include <string>

// No \ / : * ? " < > |, control characters (line breaks among them) or commas;
// not made only of dots; not ending in a dot or a blank. Empty names are not safe.
bool IsSafeName(const std::wstring& name);
// Commas and line breaks would split a one-line record.
bool HasCommaOrLineBreak(const std::wstring& text);
// The longest device path the device takes.
inline constexpr size_t kMaxPathChars = 259;
