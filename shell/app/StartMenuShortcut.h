// The program's Start-menu shortcut: a small text file that names its target
// ("<length>#<target>"), as the handheld's shell reads shortcuts.
#pragma once

#include <string>

// The shortcut's device path on the Chinese platform image.
std::wstring StartMenuShortcutPath();
// Creates the shortcut to `target` (quoted) when the file is missing; an
// existing shortcut is never rewritten. True when the shortcut exists afterwards.
bool EnsureStartMenuShortcut(const std::wstring& target);
