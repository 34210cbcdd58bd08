// Rotation by any angle, resampling with the interpolation kernels, and the
// treatment of sample points outside the image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/DibImage.h"
#include "image/InterpolationKernels.h"

using dib::RgbQuad;

namespace {
// The negated test also catches NaN, whose conversion to an integer would be undefined. Fractions
// are cut off, so a caller that wants rounding adds 0.5 first.
uint8_t ClampByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

int64_t WrapInt(int64_t c, int64_t size) {
    // The remainder takes the sign of c, so -1 in a size of 10 stays -1 and becomes 9 below.
    c %= size;
    return c < 0 ? c + size : c;
}

float WrapFloat(float c, float size) {
    c = std::fmod(c, size);
    return c < 0 ? c + size : c;
}
}  // namespace

// Brings an outside point back into the image for the wrap, repeat and mirror methods. Other
// methods leave it where it is, so a caller has to test again afterwards.
void CDibImage::OverflowCoordinates(int64_t& x, int64_t& y, int32_t ofMethod) const {
    if (IsInside(x, y)) return;
    const int64_t w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    switch (ofMethod) {
        case OM_WRAP:
            x = WrapInt(x, w);
            y = WrapInt(y, h);
            break;
        case OM_REPEAT:
            x = std::clamp<int64_t>(x, 0, w - 1);
            y = std::clamp<int64_t>(y, 0, h - 1);
            break;
        case OM_MIRROR:
            // With width 10, x = -3 becomes 3 and x = 12 becomes 10 - 2 - 1 = 7.
            if (x < 0) x = (-x) % w;
            else if (x >= w) x = w - (x % w) - 1;
            if (y < 0) y = (-y) % h;
            else if (y >= h) y = h - (y % h) - 1;
            break;
        default: break;
    }
}

void CDibImage::OverflowCoordinates(float& x, float& y, int32_t ofMethod) const {
    const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
    if (x >= 0 && x < w && y >= 0 && y < h) return;
    if (w <= 0 || h <= 0) return;
    switch (ofMethod) {
        case OM_WRAP:
            x = WrapFloat(x, w);
            y = WrapFloat(y, h);
            break;
        case OM_REPEAT:
            x = std::clamp(x, 0.0f, w - 1);
            y = std::clamp(y, 0.0f, h - 1);
            break;
        case OM_MIRROR:
            // The mirrored value can end up between -1 and 0: with width 10, 19.5 becomes -0.5.
            // BilinearSample copes by resolving each neighbour separately.
            if (x < 0) x = std::fmod(-x, w);
            else if (x >= w) x = w - std::fmod(x, w) - 1;
            if (y < 0) y = std::fmod(-y, h);
            else if (y >= h) y = h - std::fmod(y, h) - 1;
            break;
        default: break;
    }
}

// Reads a pixel with its alpha, or what ofMethod puts in its place outside the image. The
// coordinate methods move the point and then read normally; the others return a fixed colour.
RgbQuad CDibImage::GetPixelColorWithOverflow(int64_t x, int64_t y, int32_t ofMethod, const RgbQuad* replColor) const {
    if (!IsInside(x, y)) {
        switch (ofMethod) {
            case OM_COLOR:
                // Without a replacement colour the outside is white with alpha 0.
                return replColor ? *replColor : RgbQuad{255, 255, 255, 0};
            case OM_TRANSPARENT: {
                RgbQuad c = GetTransColor();
                c.rgbReserved = 0;
                return c;
            }
            case OM_WRAP:
            case OM_REPEAT:
            case OM_MIRROR:
                OverflowCoordinates(x, y, ofMethod);
                // Leaves the switch for the normal read below; a point that could not be moved
                // inside gets the background colour.
                if (IsInside(x, y)) break;
                [[fallthrough]];
            case OM_BACKGROUND:
            default: {
                // Nothing of the picture is there: transparent where alpha is kept.
                RgbQuad c = GetTransColor();
                c.rgbReserved = 0;
                return c;
            }
        }
    }
    RgbQuad c = BlindGetPixelColor(x, y, true);
    // Without an alpha plane a pixel counts as opaque, so blending it with outside points of alpha
    // 0 fades the edge.
    if (!m_pAlpha) c.rgbReserved = 255;
    return c;
}

// Blends the four pixels around the point, each weighted by its closeness. Points up to one pixel
// left of or below the image still take part, so its border mixes with the overflow colour.
RgbQuad CDibImage::BilinearSample(float x, float y, int32_t ofMethod, const RgbQuad* replColor) const {
    const int64_t w = GetWidth(), h = GetHeight();
    float fx0 = std::floor(x), fy0 = std::floor(y);
    if (fx0 < -1 || fx0 >= float(w) || fy0 < -1 || fy0 >= float(h)) {
        // None of the four neighbours is in the image. For the fixed-colour methods any outside
        // point gives the same answer, so (-1, -1) is asked.
        if (ofMethod == OM_COLOR || ofMethod == OM_BACKGROUND || ofMethod == OM_TRANSPARENT ||
            ofMethod < OM_COLOR || ofMethod > OM_MIRROR)
            return GetPixelColorWithOverflow(-1, -1, ofMethod, replColor);
        OverflowCoordinates(x, y, ofMethod);
        // The point has moved, so its base pixel has to be computed again.
        fx0 = std::floor(x);
        fy0 = std::floor(y);
    }
    const int64_t x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
    // Fixed-point path only when all four neighbours are inside the buffer.
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h && m_head.biClrUsed == 0) {
        const uint32_t fx = static_cast<uint32_t>((x - fx0) * 256.0f);
        const uint32_t fy = static_cast<uint32_t>((y - fy0) * 256.0f);
        // The weights add up to 256, so the shift by 8 brings the sum back to a byte. With fx =
        // 128 and fy = 64 they are w11 = 32, w10 = 96, w01 = 32 and w00 = 96.
        const uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11, w00 = 256 - fx - fy + w11;
        const size_t stride = GetEffWidth();
        const uint8_t* p00 = m_info.pImage + size_t(y0) * stride + size_t(x0) * 3;
        const uint8_t* p10 = p00 + 3;
        const uint8_t* p01 = p00 + stride;
        const uint8_t* p11 = p01 + 3;
        RgbQuad c;
        c.rgbBlue = static_cast<uint8_t>((w00 * p00[0] + w10 * p10[0] + w01 * p01[0] + w11 * p11[0]) >> 8);
        c.rgbGreen = static_cast<uint8_t>((w00 * p00[1] + w10 * p10[1] + w01 * p01[1] + w11 * p11[1]) >> 8);
        c.rgbRed = static_cast<uint8_t>((w00 * p00[2] + w10 * p10[2] + w01 * p01[2] + w11 * p11[2]) >> 8);
        if (m_pAlpha) {
            const uint8_t* a00 = m_pAlpha + size_t(y0) * size_t(w) + size_t(x0);
            // Alpha rows are w bytes apart, without the padding that stride includes.
            const uint8_t* a01 = a00 + w;
            c.rgbReserved = static_cast<uint8_t>((w00 * a00[0] + w10 * a00[1] + w01 * a01[0] + w11 * a01[1]) >> 8);
        } else {
            c.rgbReserved = 255;
        }
        return c;
    }
    // Slower path for palette images and for points at the border: the same weights as floats,
    // with each neighbour fetched through the overflow rules.
    const float tx = x - fx0, ty = y - fy0;
    const float k11 = tx * ty, k10 = tx - k11, k01 = ty - k11, k00 = 1 - tx - ty + k11;
    const RgbQuad c00 = GetPixelColorWithOverflow(x0, y0, ofMethod, replColor);
    const RgbQuad c10 = GetPixelColorWithOverflow(x0 + 1, y0, ofMethod, replColor);
    const RgbQuad c01 = GetPixelColorWithOverflow(x0, y0 + 1, ofMethod, replColor);
    const RgbQuad c11 = GetPixelColorWithOverflow(x0 + 1, y0 + 1, ofMethod, replColor);
    auto mix = [&](uint8_t RgbQuad::*ch) {
        // Applies the four weights to whichever channel is passed; the 0.5 rounds, because
        // ClampByte cuts fractions off.
        return ClampByte(k00 * (c00.*ch) + k10 * (c10.*ch) + k01 * (c01.*ch) + k11 * (c11.*ch) + 0.5f);
    };
    return RgbQuad{mix(&RgbQuad::rgbBlue), mix(&RgbQuad::rgbGreen), mix(&RgbQuad::rgbRed), mix(&RgbQuad::rgbReserved)};
}

// Sums the pixels around the point, each weighted by the product of a vertical and a horizontal
// kernel value. Weights of zero are skipped before the pixel is fetched.
RgbQuad CDibImage::KernelSample(float x, float y, int32_t inMethod, int32_t ofMethod, const RgbQuad* replColor) const {
    const int r = KernelRadius(inMethod);
    const int64_t xf = static_cast<int64_t>(std::floor(x)), yf = static_cast<int64_t>(std::floor(y));
    // The window is 2r pixels wide: radius 2 at x = 5.3 covers 4 to 7.
    const int64_t xs = xf - (r - 1), xe = xf + r, ys = yf - (r - 1), ye = yf + r;
    // If the whole window lies inside a true-colour image, the pixels can be read without a bounds
    // check for each one.
    const bool direct = m_head.biClrUsed == 0 && xs >= 0 && ys >= 0 && xe < int64_t(GetWidth()) &&
                        ye < int64_t(GetHeight());
    float sb = 0, sg = 0, sr = 0, sa = 0;
    for (int64_t yi = ys; yi <= ye; ++yi) {
        const float ky = InterpolationKernel(inMethod, float(yi) - y);
        if (ky == 0) continue;
        for (int64_t xi = xs; xi <= xe; ++xi) {
            const float k = ky * InterpolationKernel(inMethod, float(xi) - x);
            if (k == 0) continue;
            RgbQuad c;
            if (direct) {
                const uint8_t* p = m_info.pImage + size_t(yi) * GetEffWidth() + size_t(xi) * 3;
                c = RgbQuad{p[0], p[1], p[2], m_pAlpha ? BlindAlphaGet(xi, yi) : uint8_t(255)};
            } else {
                c = GetPixelColorWithOverflow(xi, yi, ofMethod, replColor);
            }
            sb += k * c.rgbBlue;
            sg += k * c.rgbGreen;
            sr += k * c.rgbRed;
            sa += k * c.rgbReserved;
        }
    }
    // A kernel with negative weights can push a sum below 0 or above 255; the clamp cuts it.
    return RgbQuad{ClampByte(sb), ClampByte(sg), ClampByte(sr), ClampByte(sa)};
}

RgbQuad CDibImage::GetPixelColorInterpolated(float x, float y, int32_t inMethod, int32_t ofMethod,
                                             const RgbQuad* replColor) const {
    if (!m_pDib) return RgbQuad{};
    // Keep far-away or undefined points representable as integers.
    constexpr float kFar = 1073741824.0f;
    // NaN and infinity are treated as a point outside the image, since they cannot be converted to
    // integers.
    if (!std::isfinite(x) || !std::isfinite(y)) return GetPixelColorWithOverflow(-1, -1, ofMethod, replColor);
    x = std::clamp(x, -kFar, kFar);
    y = std::clamp(y, -kFar, kFar);
    if (inMethod == IM_NEAREST_NEIGHBOUR) {
        // Truncation toward zero, so -0.4 still lands on pixel 0.
        return GetPixelColorWithOverflow(static_cast<int64_t>(x + 0.5f), static_cast<int64_t>(y + 0.5f), ofMethod,
                                         replColor);
    }
    if (inMethod >= IM_BSPLINE && inMethod <= IM_POWER) return KernelSample(x, y, inMethod, ofMethod, replColor);
    // Also the fallback for method values that nothing above handles.
    return BilinearSample(x, y, ofMethod, replColor);
}

// Rotates the corners to find the size of the result, then walks over the result and looks up for
// each pixel where it came from. Going backwards like this leaves no holes. With a null dst the
// result replaces this image.
bool CDibImage::Rotate(float angle, CDibImage* dst, int32_t inMethod, int32_t ofMethod, const RgbQuad* replColor,
                       bool optimizeRightAngles, bool keepOriginalSize) {
    if (!m_pDib) return false;
    // acos(0) is a quarter turn in radians, so dividing by 90 converts degrees: an angle of 90
    // gives minus pi / 2.
    const float ang = -angle * static_cast<float>(std::acos(0.0)) / 90.0f;
    const float c = std::cos(ang), s = std::sin(ang);
    const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());

    // Pixel centres are at whole numbers, so the outer edges lie half a pixel beyond them and the
    // span is exactly w by h.
    CPoint2 p[4] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    if (!keepOriginalSize) {
        for (CPoint2& q : p) q = CPoint2(q.x * c - q.y * s, q.y * c + q.x * s);
        if (optimizeRightAngles) {
            // Where the last corner lands tells which right angle this is: at 90 degrees it
            // reaches (h - 0.5, 0.5 - w). The tolerance of a quarter pixel absorbs rounding, and
            // the exact turn avoids resampling.
            const CPoint2& p4 = p[3];
            if (p4.Distance(CPoint2(h - 0.5f, 0.5f - w)) < 0.25f) return RotateRight(dst);
            if (p4.Distance(CPoint2(0.5f - h, w - 0.5f)) < 0.25f) return RotateLeft(dst);
            if (p4.Distance(CPoint2(0.5f - w, 0.5f - h)) < 0.25f) return Rotate180(dst);
            if (p4.Distance(CPoint2(w - 0.5f, h - 0.5f)) < 0.25f) {
                if (dst) dst->Copy(*this);
                return true;
            }
        }
    }
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const CPoint2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const int32_t newWidth = static_cast<int32_t>(std::floor(maxX - minX + 0.5f));
    const int32_t newHeight = static_cast<int32_t>(std::floor(maxY - minY + 0.5f));
    // Centres the pixel grid on the rotated box. For an unturned width of 4 the box runs from -0.5
    // to 3.5, and the first column is at (3 - 3) / 2 = 0.
    float startX = (minX + maxX - float(newWidth - 1)) / 2.0f;
    float startY = (minY + maxY - float(newHeight - 1)) / 2.0f;
    // Keeping the size turns the picture about its centre pixel position.
    const float centreX = keepOriginalSize ? (w - 1) / 2.0f : 0.0f;
    const float centreY = keepOriginalSize ? (h - 1) / 2.0f : 0.0f;
    if (keepOriginalSize) {
        // Coordinates become relative to the centre, -1.5 to 1.5 for width 4. The centre is added
        // back after the rotation below.
        startX -= centreX;
        startY -= centreY;
    }

    // The result needs its own image, because the source is sampled until the last pixel.
    CDibImage out(GetType());
    out.CopyInfo(*this);
    if (!out.Create(newWidth, newHeight, GetBpp(), GetType())) {
        SetLastError(out.GetLastError());
        return false;
    }
    if (GetPalette()) std::memcpy(out.GetPalette(), GetPalette(), std::min<uint32_t>(GetPaletteSize(), 256 * 4));
    // Has to follow the raw palette copy, as it also resets the colour that GetNearestIndex
    // remembers.
    out.SetClrImportant(GetClrImportant());
    if (m_pAlpha && !out.AlphaCreate()) return false;
    out.SetXDPI(GetXDPI());
    out.SetYDPI(GetYDPI());

    const bool trueColor = out.GetBpp() == 24;
    for (int32_t y = 0; y < newHeight; ++y) {
        m_info.nProgress = static_cast<int32_t>(100ll * y / newHeight);
        // Stopping here discards the partial result and leaves the pixels of this image and of dst
        // as they were.
        if (m_info.nEscape) return false;
        uint8_t* row = out.GetBits(static_cast<uint32_t>(y));
        for (int32_t x = 0; x < newWidth; ++x) {
            const float X = startX + float(x), Y = startY + float(y);
            // This is the reverse of the corner rotation above, with the sign of s exchanged, so
            // it leads from the result back to the source.
            const RgbQuad color = GetPixelColorInterpolated(X * c + Y * s + centreX, Y * c - X * s + centreY, inMethod,
                                                            ofMethod, replColor);
            if (trueColor) {
                row[x * 3] = color.rgbBlue;
                row[x * 3 + 1] = color.rgbGreen;
                row[x * 3 + 2] = color.rgbRed;
                if (out.m_pAlpha) out.m_pAlpha[size_t(y) * size_t(newWidth) + size_t(x)] = color.rgbReserved;
            } else {
                // Blended colours are rarely in the palette, so each is mapped to the nearest
                // entry.
                out.BlindSetPixelColor(x, y, color, true);
            }
        }
    }
    // Reached only with a complete result, so replacing this image no longer disturbs the
    // sampling.
    return dst ? dst->Transfer(out, false) : Transfer(out, false);
}
