#include "platform/gdi/GdiObjects.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/FontEngine.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kStockCount = 16;

struct Table {
    std::mutex mutex;
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
    HGDIOBJ next = 0x1000;
    HGDIOBJ stock[kStockCount] = {};
};

HGDIOBJ Insert(Table& t, std::shared_ptr<GdiObject> object)
{
    // Handles are not reused soon, so a stale handle names nothing rather than a newer object.
    do {
        if (++t.next < 0x1000)
            t.next = 0x1000;
    } while (t.objects.count(t.next));
    object->handle = t.next;
    t.objects.emplace(t.next, std::move(object));
    return t.next;
}

std::shared_ptr<PenObject> MakePen(UINT style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->pen.lopnStyle = style;
    pen->pen.lopnWidth.x = std::max(0, width);
    pen->pen.lopnColor = color & 0xFFFFFF;
    return pen;
}

std::shared_ptr<BrushObject> MakeBrush(UINT style, COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->brush.lbStyle = style;
    brush->brush.lbColor = color & 0xFFFFFF;
    return brush;
}

Table& Objects()
{
    static Table* table = [] {
        auto* t = new Table;
        auto stock = [t](int index, std::shared_ptr<GdiObject> o) {
            o->stock = true;
            t->stock[index] = Insert(*t, std::move(o));
        };
        stock(WHITE_BRUSH, MakeBrush(BS_SOLID, RGB(255, 255, 255)));
        stock(LTGRAY_BRUSH, MakeBrush(BS_SOLID, RGB(192, 192, 192)));
        stock(GRAY_BRUSH, MakeBrush(BS_SOLID, RGB(128, 128, 128)));
        stock(DKGRAY_BRUSH, MakeBrush(BS_SOLID, RGB(64, 64, 64)));
        stock(BLACK_BRUSH, MakeBrush(BS_SOLID, RGB(0, 0, 0)));
        stock(NULL_BRUSH, MakeBrush(BS_NULL, 0));
        stock(WHITE_PEN, MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
        stock(BLACK_PEN, MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
        stock(NULL_PEN, MakePen(PS_NULL, 1, 0));
        auto font = std::make_shared<FontObject>();
        font->font.lfHeight = -13;
        font->font.lfWeight = FW_NORMAL;
        std::wcsncpy(font->font.lfFaceName, L"System", LF_FACESIZE - 1);
        font->face = FontFace::Create(font->font);
        stock(SYSTEM_FONT, font);
        auto bitmap = std::make_shared<BitmapObject>();
        bitmap->surface = std::make_shared<Surface>(1, 1, true);
        stock(kStockCount - 1, bitmap); // the default bitmap of a new memory DC
        return t;
    }();
    return *table;
}

} // namespace

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object)
{
    if (!object)
        return 0;
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    return Insert(t, std::move(object));
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle)
{
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool UnregisterGdiObject(HGDIOBJ handle)
{
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    return t.objects.erase(handle) > 0;
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= kStockCount - 1)
        return 0;
    return Objects().stock[index];
}

HGDIOBJ DefaultBitmapHandle() { return Objects().stock[kStockCount - 1]; }

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL)
        return 0;
    return RegisterGdiObject(MakePen(static_cast<UINT>(style), width, color));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) { return RegisterGdiObject(MakeBrush(BS_SOLID, color)); }

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return 0;
    return RegisterGdiObject(MakeBrush(brush->lbStyle, brush->lbColor));
}

HFONT CreateFontIndirect(const LOGFONTW* lf)
{
    if (!lf)
        return 0;
    auto font = std::make_shared<FontObject>();
    font->font = *lf;
    font->font.lfFaceName[LF_FACESIZE - 1] = 0;
    font->face = FontFace::Shared(font->font);
    return RegisterGdiObject(font);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreatePointFont(int pointTenths, LPCWSTR face)
{
    LOGFONTW lf;
    lf.lfHeight = -MulDiv(pointTenths, 96, 720);
    lf.lfWeight = FW_NORMAL;
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateBitmapFromSurface(const Surface& surface)
{
    if (surface.Empty())
        return 0;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::make_shared<Surface>(surface);
    return RegisterGdiObject(bitmap);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    DC* d = DcFromHandle(dc);
    const bool mono = d && d->GetSurface() && d->GetSurface()->Monochrome();
    auto surface = std::make_shared<Surface>(width, height, mono, 0);
    if (surface->Empty())
        return 0;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::move(surface);
    return RegisterGdiObject(bitmap);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return 0;
    const bool mono = bitsPerPixel == 1;
    auto surface = std::make_shared<Surface>(width, height, mono, 0);
    if (surface->Empty())
        return 0;
    if (bits) {
        const auto* bytes = static_cast<const uint8_t*>(bits);
        if (mono) {
            const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    surface->Row(y)[x] = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        } else {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = bytes + (static_cast<size_t>(y) * width + x) * 4;
                    surface->Row(y)[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                }
        }
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::move(surface);
    return RegisterGdiObject(bitmap);
}

std::shared_ptr<Surface> BitmapSurface(HBITMAP handle)
{
    auto bitmap = LookupGdi<BitmapObject>(handle, GdiKind::Bitmap);
    return bitmap ? bitmap->surface : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_shared<RegionObject>();
    region->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return RegisterGdiObject(region);
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : 0; }

BOOL DeleteObject(HGDIOBJ handle)
{
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(handle);
    if (it == t.objects.end() || it->second->kind == GdiKind::Dc)
        return FALSE;
    if (it->second->stock)
        return TRUE;
    if (it->second->selections.load() > 0)
        return FALSE;
    t.objects.erase(it);
    return TRUE;
}

int GetObject(HGDIOBJ handle, int size, void* out)
{
    auto object = LookupGdiObject(handle);
    if (!object)
        return 0;
    auto copy = [&](const auto& value) {
        const int n = static_cast<int>(sizeof(value));
        if (!out)
            return n;
        if (size < n)
            return 0;
        std::memcpy(out, &value, n);
        return n;
    };
    switch (object->kind) {
    case GdiKind::Pen: return copy(static_cast<PenObject&>(*object).pen);
    case GdiKind::Brush: return copy(static_cast<BrushObject&>(*object).brush);
    case GdiKind::Font: return copy(static_cast<FontObject&>(*object).font);
    case GdiKind::Bitmap: {
        const Surface& s = *static_cast<BitmapObject&>(*object).surface;
        BITMAP bm;
        bm.bmWidth = s.Width();
        bm.bmHeight = s.Height();
        bm.bmBitsPixel = s.Monochrome() ? 1 : 32;
        bm.bmWidthBytes = s.Monochrome() ? ((s.Width() + 15) / 16) * 2 : s.Width() * 4;
        return copy(bm);
    }
    default: return 0;
    }
}

int GetObjectType(HGDIOBJ handle)
{
    auto object = LookupGdiObject(handle);
    if (!object)
        return 0;
    switch (object->kind) {
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
    case GdiKind::Dc: return static_cast<DC&>(*object).IsMemoryDC() ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

GdiObjectCounts GetGdiObjectCounts()
{
    GdiObjectCounts c;
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    for (const auto& [handle, object] : t.objects) {
        if (object->stock)
            continue;
        switch (object->kind) {
        case GdiKind::Pen: ++c.pens; break;
        case GdiKind::Brush: ++c.brushes; break;
        case GdiKind::Font: ++c.fonts; break;
        case GdiKind::Bitmap: ++c.bitmaps; break;
        case GdiKind::Region: ++c.regions; break;
        case GdiKind::Icon: ++c.icons; break;
        case GdiKind::ImageList: ++c.imageLists; break;
        case GdiKind::Dc: ++c.dcs; break;
        }
    }
    return c;
}
