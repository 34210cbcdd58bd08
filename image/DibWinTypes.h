#pragma once
// The Windows bitmap structures the image library keeps in memory, taken from
// the platform's drawing layer so a decoded block goes to StretchDIBits as is.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

namespace dib {
using BitmapInfoHeader = ::BITMAPINFOHEADER;
using RgbQuad = ::RGBQUAD;
using Rect = ::RECT;
using ColorRef = ::COLORREF;

static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(RgbQuad) == 4);
}  // namespace dib
