// The rasteriser behind every device context: clipped spans, lines, polygon
// fill and ellipse rows on a Surface, with a binary raster operation.
//
// Pixel rules: coordinates name pixels; a line covers its start pixel and not
// its end pixel; filled shapes cover x in [left, right) and y in [top, bottom).
// Everything is clipped before it is stepped, so a line across a billion
// pixels costs no more than one across the clip box. In touch-once mode a call
// changes each pixel at most once, so non-idempotent operations (XOR, NOT)
// drawn twice restore the picture. Scratch buffers live in the object and are
// reused: a call allocates nothing once they have grown.
#pragma once

#include "platform/gdi/Surface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ClipBox {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    bool Empty() const { return left >= right || top >= bottom; }
};

struct RasterPoint {
    int64_t x = 0, y = 0;
};

// Applies a binary raster operation (R2_*) to a destination pixel.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// True when applying the operation twice equals applying it once.
bool Rop2Idempotent(int rop2);

struct LinePen {
    int width = 1;         // >1: a square brush of width x width centred on each pixel of the line
    bool dashed = false;   // 18 pixels on, 6 off, counted along the major axis
    uint32_t pixel = 0;
    bool fillGaps = false; // opaque background: gaps take gapPixel
    uint32_t gapPixel = 0;
};

inline constexpr int kDashOn = 18;
inline constexpr int kDashPeriod = 24;

class Raster {
public:
    // Starts a drawing call. touchOnce: pixels already changed by this call are left alone.
    void Begin(Surface* surface, const ClipBox& clip, int rop2, bool touchOnce);

    void Span(int64_t y, int64_t x0, int64_t x1, uint32_t pixel); // [x0, x1)
    void Plot(int64_t x, int64_t y, uint32_t pixel);
    void FillBox(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t pixel);

    // A line without its end pixel; dashPhase counts pixels along a polyline.
    void Line(RasterPoint a, RasterPoint b, const LinePen& pen, int64_t& dashPhase);

    // Polygon interior (fillMode ALTERNATE or WINDING).
    void FillPolygon(const RasterPoint* pts, size_t count, int fillMode, uint32_t pixel);

    // Ellipse inscribed in [left, right) x [top, bottom): the covered pixels of row y, as [x0, x1).
    static bool EllipseRow(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t y, int64_t& x0,
                           int64_t& x1);

    // Ring of width `width` inside the box plus, when fill is set, the inside.
    // onlyAngles: keep ring pixels whose direction from the centre lies on the
    // counter-clockwise sweep from startAngle to startAngle + sweep (radians, y up).
    struct EllipseStyle {
        int penWidth = 0; // 0: no ring
        uint32_t penPixel = 0;
        bool fill = false;
        uint32_t fillPixel = 0;
        bool arcOnly = false;
        double startAngle = 0, sweep = 0;
    };
    void Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom, const EllipseStyle& style);
    void Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom, int penWidth, uint32_t penPixel,
                   bool fill, uint32_t fillPixel);

    const ClipBox& Clip() const { return clip_; }

private:
    bool Fresh(size_t index);
    void Put(int x, int y, uint32_t pixel)
    {
        const size_t index = static_cast<size_t>(y) * surface_->Width() + x;
        uint32_t& d = surface_->Data()[index];
        if (!touchOnce_ && rop_ == 13) { // R2_COPYPEN
            d = pixel;
            return;
        }
        if (touchOnce_ && !Fresh(index))
            return;
        d = ApplyRop2(rop_, pixel, d);
    }

    struct Edge {
        int64_t yTop, yBottom, xTop, xBottom;
        int dir;
    };
    struct Crossing {
        int64_t x;
        int dir;
    };

    Surface* surface_ = nullptr;
    ClipBox clip_;
    int rop_ = 13;
    bool touchOnce_ = false;
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<Crossing> crossings_;
};
