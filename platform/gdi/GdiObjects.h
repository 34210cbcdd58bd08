// GDI objects (pens, brushes, fonts, bitmaps, rectangle regions, icons, image
// lists, device contexts) live in one table and are named by 32-bit handles.
// Creation and deletion take the table's lock; drawing never does, because a
// device context holds its selected objects directly.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

#include <atomic>
#include <memory>

class FontFace;

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Icon, ImageList, Dc };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const GdiKind kind;
    HGDIOBJ handle = 0;
    bool stock = false;
    std::atomic<int> selections{0}; // device contexts that have it selected
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(GdiKind::Pen) {}
    LOGPEN pen;
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(GdiKind::Brush) {}
    LOGBRUSH brush;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(GdiKind::Font) {}
    LOGFONTW font;
    std::shared_ptr<FontFace> face; // null when the font file cannot be read: text then draws nothing
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(GdiKind::Bitmap) {}
    std::shared_ptr<Surface> surface;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(GdiKind::Region) {}
    RECT rect;
};

struct IconObject : GdiObject {
    IconObject() : GdiObject(GdiKind::Icon) {}
    Surface color;
    Surface mask; // white keeps the screen, black takes the colour image
};

// Registers an object and returns its new handle.
HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object);
// The object of a handle, or null when the handle is unknown or of another kind.
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupGdi(HGDIOBJ handle, GdiKind kind)
{
    auto object = LookupGdiObject(handle);
    if (!object || object->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}
// Removes a handle from the table; the object itself lives on while something holds it.
bool UnregisterGdiObject(HGDIOBJ handle);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirect(const LOGFONTW* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
// Height -MulDiv(tenths of a point / 10, 96, 72), as the framework's point fonts.
HFONT CreatePointFont(int pointTenths, LPCWSTR face);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// planes 1 and 1 or 32 bits per pixel; 1-bit rows are word aligned, MSB first, 1 = white.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap holding a copy of the surface (bitmaps from resources, decoded images).
HBITMAP CreateBitmapFromSurface(const Surface& surface);
// The pixels of a bitmap (shared, not copied), or null.
std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);

HGDIOBJ GetStockObject(int index);
// The 1 x 1 monochrome bitmap a new memory DC holds.
HGDIOBJ DefaultBitmapHandle();
// Fails (FALSE) for unknown handles and for objects still selected in a device context;
// stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);
// LOGPEN, LOGBRUSH, LOGFONTW or BITMAP; returns the bytes written, 0 on failure.
int GetObject(HGDIOBJ object, int size, void* out);
int GetObjectType(HGDIOBJ object); // OBJ_* or 0

inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_DC = 3;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_MEMDC = 10;

// Live (non-stock) objects of each kind: for tests that check every object is deleted.
struct GdiObjectCounts {
    int pens = 0, brushes = 0, fonts = 0, bitmaps = 0, regions = 0, icons = 0, imageLists = 0, dcs = 0;
};
GdiObjectCounts GetGdiObjectCounts();

// number * numerator / denominator rounded to nearest, through 64 bits; -1 for a zero denominator.
inline int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const int64_t p = int64_t(number) * numerator;
    const int64_t half = (denominator > 0 ? int64_t(denominator) : -int64_t(denominator)) / 2;
    return static_cast<int>((p + (p >= 0 ? half : -half)) / denominator);
}
