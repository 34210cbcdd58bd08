/*
 * Builds icons from bitmap pairs and keeps image lists as two parallel strips, one of colours and
 * one of mask pixels, in which image i starts at column i * cx. The exported functions turn a
 * handle into a shared pointer, so a list destroyed during a call stays alive until that call
 * ends. Adding, counting, drawing, extracting and setting the background then take the list's own
 * mutex, because adding may replace both strips. Drawing goes pixel by pixel through the device
 * context.
 */
#include "platform/gdi/ImageList.h"

#include "platform/gdi/DC.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The mask value of a transparent pixel; readers test for nonzero, so 0 means opaque.
constexpr uint32_t kWhite = 0xFFFFFFu;

// The mutex guards count, bkColor and both strips. cx, cy and masked are set before the list is
// registered and stay fixed, which lets them be read without it.
struct ImageListObject : GdiObject {
    ImageListObject() : GdiObject(GdiKind::ImageList) {}
    std::mutex mutex;
    int cx = 0, cy = 0, count = 0;
    bool masked = false;
    COLORREF bkColor = CLR_NONE;
    Surface images, masks;

    // Makes room for n images, counted from the start of the strip, not in addition to count. Both
    // strips grow together so that one column index serves both. The caller holds the mutex or is
    // the sole owner, and keeps n * cx within Surface::kMaxSide.
    void Reserve(int n)
    {
        if (n * cx <= images.Width())
            return;
        // New mask columns start white, so the part of an image that a short bitmap does not cover
        // stays transparent in a masked list.
        Surface moreImages(n * cx, cy, false, 0), moreMasks(n * cx, cy, true, kWhite);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < count * cx; ++x) {
                moreImages.Row(y)[x] = images.At(x, y);
                moreMasks.Row(y)[x] = masks.At(x, y);
            }
        images = std::move(moreImages);
        masks = std::move(moreMasks);
    }
};

std::shared_ptr<ImageListObject> List(HIMAGELIST h) { return LookupGdi<ImageListObject>(h, GdiKind::ImageList); }

} // namespace

// Both bitmaps must exist and agree in size, since the icon's two surfaces are read with the same
// coordinates. Otherwise the result is 0 and nothing is registered.
HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info)
        return 0;
    auto mask = BitmapSurface(info->hbmMask);
    auto color = BitmapSurface(info->hbmColor);
    if (!mask || !color || mask->Width() != color->Width() || mask->Height() != color->Height())
        return 0;
    auto icon = std::make_shared<IconObject>();
    icon->color = *color;
    icon->mask = *mask;
    return RegisterGdiObject(icon);
}

BOOL DestroyIcon(HICON icon)
{
    // The kind is checked first because UnregisterGdiObject would remove an object of another kind
    // just as well.
    if (!LookupGdi<IconObject>(icon, GdiKind::Icon))
        return FALSE;
    return UnregisterGdiObject(icon) ? TRUE : FALSE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    (void)grow;
    if (cx <= 0 || cy <= 0 || cx > Surface::kMaxSide || cy > Surface::kMaxSide)
        return 0;
    auto list = std::make_shared<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->masked = (flags & ILC_MASK) != 0;
    // cx is at most kMaxSide here, so the upper bound is at least 1 and the clamp range is valid.
    // No lock is needed while the handle is unpublished.
    list->Reserve(std::clamp(initial, 1, Surface::kMaxSide / cx));
    if (list->images.Empty())
        return 0;
    return RegisterGdiObject(list);
}

BOOL ImageList_Destroy(HIMAGELIST h)
{
    if (!List(h))
        return FALSE;
    return UnregisterGdiObject(h) ? TRUE : FALSE;
}

namespace {

int AddImages(ImageListObject& list, const Surface& bitmap, const Surface* mask, bool useMaskColor, uint32_t maskPixel)
{
    std::lock_guard lock(list.mutex);
    // Whole images only: a 70 pixel wide bitmap in a list of 16 pixel images gives 4, and the last
    // 6 columns are dropped.
    const int n = bitmap.Width() / list.cx;
    if (n <= 0 || static_cast<int64_t>(list.count + n) * list.cx > Surface::kMaxSide)
        return -1;
    list.Reserve(list.count + n);
    const int first = list.count;
    const int rows = std::min(list.cy, bitmap.Height());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < n * list.cx; ++x) {
            uint32_t p = bitmap.At(x, y);
            bool transparent = false;
            // Transparency comes from one source: the key colour if asked for, otherwise the mask
            // bitmap. Pixels beyond the mask's edges count as opaque.
            if (useMaskColor)
                transparent = p == maskPixel;
            else if (mask && x < mask->Width() && y < mask->Height())
                transparent = mask->At(x, y) != 0;
            if (transparent && list.masked)
                p = 0; // black under a set mask bit, so the masked draw leaves the screen alone
            list.images.Row(y)[first * list.cx + x] = p;
            list.masks.Row(y)[first * list.cx + x] = (transparent && list.masked) ? kWhite : 0;
        }
    list.count += n;
    return first;
}

} // namespace

int ImageList_AddMasked(HIMAGELIST h, HBITMAP bitmap, COLORREF maskColor)
{
    auto list = List(h);
    auto surface = BitmapSurface(bitmap);
    if (!list || !surface)
        return -1;
    return AddImages(*list, *surface, nullptr, true, PixelFromColor(maskColor));
}

int ImageList_Add(HIMAGELIST h, HBITMAP bitmap, HBITMAP mask)
{
    auto list = List(h);
    auto surface = BitmapSurface(bitmap);
    if (!list || !surface)
        return -1;
    // A zero or unknown mask handle gives null, and the images are then added fully opaque.
    auto maskSurface = mask ? BitmapSurface(mask) : nullptr;
    return AddImages(*list, *surface, maskSurface.get(), false, 0);
}

int ImageList_GetImageCount(HIMAGELIST h)
{
    auto list = List(h);
    if (!list)
        return 0;
    std::lock_guard lock(list->mutex);
    return list->count;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy)
{
    auto list = List(h);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color)
{
    auto list = List(h);
    if (!list)
        return CLR_NONE;
    std::lock_guard lock(list->mutex);
    // Returns the previous colour. CLR_NONE is also the answer for an unknown handle.
    return std::exchange(list->bkColor, color);
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT style)
{
    auto list = List(h);
    DC* dc = DcFromHandle(hdc);
    if (!list || !dc)
        return FALSE;
    std::lock_guard lock(list->mutex);
    if (index < 0 || index >= list->count)
        return FALSE;
    const bool fillBack = list->bkColor != CLR_NONE && !(style & ILD_TRANSPARENT);
    const uint32_t back = PixelFromColor(list->bkColor);
    for (int r = 0; r < list->cy; ++r)
        for (int c = 0; c < list->cx; ++c) {
            // Column in the strip: image 2 of a list with cx = 16 uses columns 32 to 47.
            const int sx = index * list->cx + c;
            const bool transparent = list->masked && list->masks.At(sx, r) != 0;
            if (transparent && !fillBack)
                continue;
            const uint32_t p = transparent ? back : list->images.At(sx, r);
            dc->SetPixel(x + c, y + r, ColorFromPixel(p));
        }
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST h, int index, UINT)
{
    auto list = List(h);
    if (!list)
        return 0;
    std::lock_guard lock(list->mutex);
    if (index < 0 || index >= list->count)
        return 0;
    auto icon = std::make_shared<IconObject>();
    icon->color = Surface(list->cx, list->cy, false, 0);
    icon->mask = Surface(list->cx, list->cy, true, 0);
    for (int r = 0; r < list->cy; ++r)
        for (int c = 0; c < list->cx; ++c) {
            icon->color.Row(r)[c] = list->images.At(index * list->cx + c, r);
            icon->mask.Row(r)[c] = list->masks.At(index * list->cx + c, r);
        }
    // The table's lock is taken here while the list's mutex is held. Code holding the table's lock
    // must therefore not wait for a list, or the two could deadlock.
    return RegisterGdiObject(icon);
}
