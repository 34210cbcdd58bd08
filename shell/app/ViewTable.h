// The content views by view id: the class that shows each id, and how the
// sub-menu bar presents it (its section, the section button's title).
#pragma once

#include "platform/base/WinTypes.h"

struct ViewEntry {
    int id;
    const wchar_t* className;  // run-time class registered by the view's own module
    int section;               // 0 map, 1 project, 2 navigation, 3 status, 4 setup, 5 tool
    UINT titleString;          // title of the section button while the view is shown
};

// Null for an id that names no view.
const ViewEntry* FindViewEntry(int viewId);

// Sections of the main menu.
inline constexpr int kSectionCount = 6;
// The command of a main-menu section, and its menu-button bitmap and title string.
struct SectionEntry {
    UINT command;
    UINT bitmap;
    UINT titleString;
};
const SectionEntry& SectionOf(int section);
// -1 when the command is no section command.
int SectionOfCommand(UINT command);

// The view a view-switching command of the sub-menu bar's pop-ups shows; 0 for none.
int ViewOfCommand(UINT command);
