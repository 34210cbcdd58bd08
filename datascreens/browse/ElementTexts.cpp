/*
 * Formats an element's measures for the record screens and loads the images of its form; an
 * element without the measure gives no text rather than a zero.
 */
#include "datascreens/browse/ElementTexts.h"

#include "platform/base/Format.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/gdi/ImageList.h"

namespace {
constexpr UINT kFormImages = 170;
}

std::optional<std::wstring> ElementLengthText(const CFeature& feature)
{
    double length = 0;
    if (!feature.Length(length))
        return std::nullopt;
    // The unit is chosen before rounding: 999.9996 reads "1000.000m", 1500 reads "1.500km".
    if (length >= 1000.0)
        return FormatW(L"%.3fkm", length / 1000.0);
    return FormatW(L"%.3fm", length);
}

std::optional<std::wstring> ElementAreaText(const CFeature& feature)
{
    double area = 0;
    if (!feature.Area(area))
        return std::nullopt;
    return FormatW(L"%.3fm2", area);
}

HIMAGELIST CreateElementFormImages()
{
    HBITMAP bitmap = LoadResourceBitmap(kFormImages);
    if (!bitmap)
        return HIMAGELIST{};
    HIMAGELIST images = ImageList_Create(12, 12, ILC_COLOR32 | ILC_MASK, 3, 25);
    ImageList_AddMasked(images, bitmap, RGB(255, 255, 255));
    // The image list keeps its own copy of the pixels; the caller owns the list.
    DeleteObject(bitmap);
    return images;
}
