#pragma once
// The program's fixed device folders.

// Settings: parameter defaults, last-project record, navigation settings, debug texts, sounds.
inline constexpr const wchar_t* kSettingsFolder = L"\\Application Data";
// The removable card.
inline constexpr const wchar_t* kStorageCardFolder = L"\\Storage Card";
