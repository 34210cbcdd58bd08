#pragma once
#include <string>

// Writes text (as GBK) to `name` in the settings folder; `name` comes back as the
// full device path. With create false and an existing file the text is appended in
// one write (after ending a torn last line); otherwise the file is replaced safely.
// Returns false when the file could not be written; the old contents stay intact.
bool AppendTextFile(std::wstring& name, const std::wstring& text, bool create);
