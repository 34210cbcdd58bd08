/*
 * Cuts segments and rings to an upright box, working in doubles. A segment is shortened in place,
 * one end at a time, until both ends are inside or both lie beyond the same side. A ring goes
 * through four passes, one per side, with the output of one pass as the input of the next. A ring
 * that the box cuts into several pieces still comes out as one ring, joined along the box's
 * border.
 */
#include "gis/GeoClip.h"

#include <cmath>

namespace pelagor::gis {

namespace {
// Bits 1 and 2 mean left and right in x, 4 and 8 below and above in y. A point on the border gets
// 0 and counts as inside.
int OutCode(double x, double y, double xmin, double ymin, double xmax, double ymax) {
    int code = 0;
    if (x < xmin) code |= 1;
    else if (x > xmax) code |= 2;
    if (y < ymin) code |= 4;
    else if (y > ymax) code |= 8;
    return code;
}
}  // namespace

bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const GeoBox& box) {
    return ClipSegment(x1, y1, x2, y2, box.x, box.y, box.x + box.width, box.y + box.height);
}

bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                 double ymax) {
    int c1 = OutCode(x1, y1, xmin, ymin, xmax, ymax);
    int c2 = OutCode(x2, y2, xmin, ymin, xmax, ymax);
    // Each pass puts one end on a boundary line; the bound only guards against NaN.
    for (int pass = 0; pass < 8; ++pass) {
        if ((c1 | c2) == 0) return true;
        // A shared bit puts both ends beyond one side. On false the ends may already have been
        // moved.
        if (c1 & c2) return false;
        const bool first = c1 != 0;
        const int code = first ? c1 : c2;
        double x, y;
        // The other end lacks this bit, so the divisor is not zero. From (0,0) to (10,10) with
        // xmin 4, the first end becomes (4,4).
        if (code & 1) {
            x = xmin;
            y = y1 + (y2 - y1) * (xmin - x1) / (x2 - x1);
        } else if (code & 2) {
            x = xmax;
            y = y1 + (y2 - y1) * (xmax - x1) / (x2 - x1);
        } else if (code & 4) {
            y = ymin;
            x = x1 + (x2 - x1) * (ymin - y1) / (y2 - y1);
        } else {
            y = ymax;
            x = x1 + (x2 - x1) * (ymax - y1) / (y2 - y1);
        }
        if (first) {
            x1 = x;
            y1 = y;
            c1 = OutCode(x1, y1, xmin, ymin, xmax, ymax);
        } else {
            x2 = x;
            y2 = y;
            c2 = OutCode(x2, y2, xmin, ymin, xmax, ymax);
        }
    }
    return false;
}

void ClipRing(const GeoXY* ring, size_t count, const GeoBox& box, std::vector<GeoXY>& out) {
    std::vector<GeoXY> in(ring, ring + count);
    const double edges[4] = {box.x, box.x + box.width, box.y, box.y + box.height};
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        out.clear();
        const double limit = edges[side];
        auto inside = [&](const GeoXY& p) {
            switch (side) {
                case 0: return p.x >= limit;
                case 1: return p.x <= limit;
                case 2: return p.y >= limit;
                default: return p.y <= limit;
            }
        };
        // Called just for an edge with one end on each side of the limit, so the divisor is not
        // zero.
        auto cross = [&](const GeoXY& a, const GeoXY& b) {
            if (side < 2) {
                const double t = (limit - a.x) / (b.x - a.x);
                return GeoXY{limit, a.y + t * (b.y - a.y)};
            }
            const double t = (limit - a.y) / (b.y - a.y);
            return GeoXY{a.x + t * (b.x - a.x), limit};
        };
        for (size_t i = 0; i < in.size(); ++i) {
            const GeoXY& cur = in[i];
            // For the first vertex this wraps to the last one, which supplies the closing edge of
            // the open ring.
            const GeoXY& prev = in[(i + in.size() - 1) % in.size()];
            const bool curIn = inside(cur), prevIn = inside(prev);
            if (curIn) {
                if (!prevIn) out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (prevIn) {
                out.push_back(cross(prev, cur));
            }
        }
        in.swap(out);
    }
    out.swap(in);
}

}  // namespace pelagor::gis
