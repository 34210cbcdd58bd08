// Masked icons and image lists. An image list keeps its images side by side in
// one colour strip and one monochrome mask strip; images added with a mask colour
// are transparent where they had that colour.
#pragma once

#include "platform/gdi/GdiObjects.h"

HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);

inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Cuts the bitmap into images of the list's width; returns the first new index or -1.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF maskColor);
int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
// Draws image `index` with its top-left at (x, y): masked pixels keep the destination
// unless a background colour is set and ILD_TRANSPARENT is not given.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of one image (the caller destroys it).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
