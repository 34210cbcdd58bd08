// Layouts of the resources the window layer reads by kind and id
// (FindResourceItem): dialog templates, menus and bitmaps. The resource compiler
// emits constant tables of these records, so a resource library holds only data.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// One control of a dialog template. Geometry is in dialog units.
struct DialogItemData {
    const wchar_t* kind;  // control class: "STATIC", "BUTTON", "EDIT", "COMBOBOX", ... or a registered class name
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const wchar_t* text;
    const wchar_t* const* initItems;  // initial combo or list items
    UINT initItemCount;
};

struct DialogTemplateData {
    DWORD style;
    short x, y, cx, cy;
    const wchar_t* caption;
    const DialogItemData* items;
    UINT itemCount;
};

struct MenuItemData {
    UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    UINT id;
    const wchar_t* text;
    const MenuItemData* children;  // pop-ups
    UINT childCount;
};

struct MenuData {
    const MenuItemData* items;
    UINT itemCount;
};

// Top-down rows of 0x00RRGGBB pixels.
struct BitmapData {
    int width;
    int height;
    const uint32_t* pixels;
};
