// Text fields of the data files are separated by commas and ended by CR LF,
// without quoting. A comma or a line break inside a name, code, remark or
// property value would shift every later field, so input screens refuse them
// and the writers blank out any that still arrive.
#pragma once
#include <string>
#include <string_view>

// True when the text holds a character that would break a data-file field.
bool HasFieldBreakingChars(std::wstring_view text, std::wstring_view extra = {});

// The text with ',', CR and LF (and any character of extra) replaced by a blank.
std::wstring CleanFieldText(std::wstring_view text, std::wstring_view extra = {});
