// Small box helpers shared by the device context's source files.
#pragma once

#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstdint>

inline ClipBox Intersect(const ClipBox& a, const ClipBox& b)
{
    return ClipBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

// A logical rectangle moved by a DC's origin, saturated to the int range.
inline ClipBox DeviceBox(const RECT& r, POINT origin)
{
    auto sat = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return ClipBox{sat(int64_t(r.left) + origin.x), sat(int64_t(r.top) + origin.y), sat(int64_t(r.right) + origin.x),
                   sat(int64_t(r.bottom) + origin.y)};
}

inline RECT Normalized(int left, int top, int right, int bottom)
{
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}
