/*
 * Copies the groups of a DXF record into entity fields and works out the box each entity covers.
 * CDxfEntity::Read goes through the record once, offering each group to the entity's ReadOwn
 * before taking the common ones, and ends with AfterRead for values that depend on several groups.
 * Measure then gives the box in north and east, which GetExtents passes on unless the layer is
 * hidden. Vertices are no entities and read their own records. When a group occurs twice, the
 * later value stays.
 */
#include "mapview/dxf/DxfEntities.h"

#include <algorithm>
#include <cmath>

#include "mapview/dxf/DxfNamePool.h"
#include "mapview/dxf/DxfTables.h"

// Grows this box to the union of both, so it must already hold a real extent.
void DxfExtent::Widen(const DxfExtent& e)
{
    minNorth = std::min(minNorth, e.minNorth);
    maxNorth = std::max(maxNorth, e.maxNorth);
    minEast = std::min(minEast, e.minEast);
    maxEast = std::max(maxEast, e.maxEast);
}

namespace {

// Group 1x/2x/3x of one point: 1x is east, 2x north, 3x height.
bool ReadPoint(const DxfGroups& g, size_t i, int base, DxfPoint& p)
{
    // With base 11, group 11 is east, 21 north and 31 height. Any other code returns false, so
    // callers chain points with || and stop at the first that takes the group.
    const int32_t code = g.Code(i);
    if (code == base) p.east = g.Real(i);
    else if (code == base + 10) p.north = g.Real(i);
    else if (code == base + 20) p.height = g.Real(i);
    else return false;
    return true;
}

// Extrusion directions are groups 210/220/230.
bool ReadExtrusion(const DxfGroups& g, size_t i, DxfPoint& p)
{
    const int32_t code = g.Code(i);
    if (code == 210) p.east = g.Real(i);
    else if (code == 220) p.north = g.Real(i);
    else if (code == 230) p.height = g.Real(i);
    else return false;
    return true;
}

DxfExtent PointExtent(const DxfPoint& p) { return DxfExtent{p.north, p.north, p.east, p.east}; }

DxfExtent BoxOf(const DxfPoint* points, size_t n)
{
    // Seeding from the first point keeps the origin out of the box, and means n must be at least
    // 1. Points at north 5, east 1 and north 2, east 7 give north 2 to 5 and east 1 to 7.
    DxfExtent e = PointExtent(points[0]);
    for (size_t k = 1; k < n; ++k) e.Widen(PointExtent(points[k]));
    return e;
}

}  // namespace

void CDxfEntity::Read(const DxfGroups& g, DxfNamePool& names)
{
    lineTypeName = names.ByLayer();
    layerName = names.Empty();
    subclassMarker = names.Empty();
    // One pass: each group goes to the entity's own fields, then to the common ones.
    for (size_t i = g.begin(); i < g.end(); ++i) {
        // The common switch runs even when ReadOwn used the group: group 48 of a polyline sets
        // both ownScale and lineTypeScale.
        ReadOwn(g, i);
        switch (g.Code(i)) {
        case 5: handle = g.Handle(i); break;
        case 6: lineTypeName = g.Name(i); break;
        case 8: layerName = g.Name(i); break;
        case 48: lineTypeScale = g.Real(i); break;
        case 60: visibility = g.Int(i); break;
        case 62: colorIndex = g.Int(i); break;
        case 67: spaceFlag = g.Int(i); break;
        case 92: proxySize = g.Int(i); break;
        case 100: subclassMarker = g.Name(i); break;
        default: break;
        }
    }
    // Groups may come in any order, so derived values wait until the last one is in.
    AfterRead();
}

// The outputs change only on true. An entity with no linked layer counts as visible.
bool CDxfEntity::GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    if (layer && layer->IsHidden()) return false;
    DxfExtent e;
    if (!Measure(e)) return false;
    minNorth = e.minNorth;
    maxNorth = e.maxNorth;
    minEast = e.minEast;
    maxEast = e.maxEast;
    return true;
}


// LINE
void CDxfLine::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, start) || ReadPoint(g, i, 11, end) || ReadExtrusion(g, i, extrusion)) return;
    if (g.Code(i) == 39) thickness = g.Real(i);
}
bool CDxfLine::Measure(DxfExtent& e) const
{
    const DxfPoint pts[2] = {start, end};
    e = BoxOf(pts, 2);
    return true;
}

// POINT
void CDxfPoint::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, location) || ReadExtrusion(g, i, extrusion)) return;
    if (g.Code(i) == 39) thickness = g.Real(i);
    else if (g.Code(i) == 50) xAxisAngle = g.Real(i);
}
bool CDxfPoint::Measure(DxfExtent& e) const
{
    e = PointExtent(location);
    return true;
}

// CIRCLE and ARC
void CDxfCircle::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, centre) || ReadExtrusion(g, i, extrusion)) return;
    if (g.Code(i) == 40) radius = g.Real(i);
    else if (g.Code(i) == 39) thickness = g.Real(i);
}
bool CDxfCircle::Measure(DxfExtent& e) const
{
    e = DxfExtent{centre.north - radius, centre.north + radius, centre.east - radius, centre.east + radius};
    return true;
}
void CDxfArc::ReadOwn(const DxfGroups& g, size_t i)
{
    CDxfCircle::ReadOwn(g, i);
    if (g.Code(i) == 50) startAngle = g.Real(i);
    else if (g.Code(i) == 51) endAngle = g.Real(i);
}

// ELLIPSE
void CDxfEllipse::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, centre) || ReadPoint(g, i, 11, majorAxis) || ReadExtrusion(g, i, extrusion)) return;
    switch (g.Code(i)) {
    case 40: ratio = g.Real(i); break;
    case 41: startParam = g.Real(i); break;
    case 42: endParam = g.Real(i); break;
    default: break;
    }
}
void CDxfEllipse::AfterRead()
{
    const double n = majorAxis.north, e = majorAxis.east;
    // Direction of the major axis, from north towards east. A zero north part would divide by
    // zero, so it gets a quarter turn. For north 3, east 4 and ratio 0.5, semiMajor is 5 and
    // semiMinor 2.5.
    axisAngle = n == 0 ? 1.57079632679485 : std::atan(e / n);
    semiMajor = std::hypot(n, e);
    semiMinor = semiMajor * ratio;
}
bool CDxfEllipse::Measure(DxfExtent& e) const
{
    // The box of the rotated ellipse, not of the unrotated one.
    const double c = std::cos(axisAngle), s = std::sin(axisAngle);
    const double a = semiMajor, b = std::fabs(semiMinor);
    // Half the box's size in north and in east. With a = 5, b = 2.5, c = 0.6 and s = 0.8, dn is
    // the root of 9 + 4, about 3.61, and de the root of 16 + 2.25, about 4.27.
    const double dn = std::sqrt(a * a * c * c + b * b * s * s);
    const double de = std::sqrt(a * a * s * s + b * b * c * c);
    e = DxfExtent{centre.north - dn, centre.north + dn, centre.east - de, centre.east + de};
    return true;
}

// TEXT
void CDxfText::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, first) || ReadPoint(g, i, 11, second) || ReadExtrusion(g, i, extrusion)) return;
    switch (g.Code(i)) {
    case 1: text = g.Text(i); break;
    case 7: textStyleName = g.Name(i); break;
    case 40: height = g.Real(i); break;
    case 41: widthFactor = g.Real(i); break;
    case 50: rotation = g.Real(i); break;
    case 51: obliqueAngle = g.Real(i); break;
    case 71: generationFlags = g.Int(i); break;
    case 72: hJustify = g.Int(i); break;
    case 73: vJustify = g.Int(i); break;
    case 39: thickness = g.Real(i); break;
    default: break;
    }
}
bool CDxfText::Measure(DxfExtent& e) const
{
    e = PointExtent(first);
    return true;
}

// SOLID
void CDxfSolid::ReadOwn(const DxfGroups& g, size_t i)
{
    // Bases 10 to 13 take groups 10 to 13, 20 to 23 and 30 to 33, which do not overlap, so each
    // group belongs to one corner.
    for (int k = 0; k < 4; ++k)
        if (ReadPoint(g, i, 10 + k, corners[k])) return;
    if (g.Code(i) == 39) thickness = g.Real(i);
}
bool CDxfSolid::Measure(DxfExtent& e) const
{
    e = BoxOf(corners, 4);
    return true;
}

// INSERT
void CDxfInsert::ReadOwn(const DxfGroups& g, size_t i)
{
    if (ReadPoint(g, i, 10, insertion)) return;
    switch (g.Code(i)) {
    case 2: blockName = g.Text(i); break;
    case 41: xScale = g.Real(i); break;
    case 42: yScale = g.Real(i); break;
    case 43: zScale = g.Real(i); break;
    case 50: rotation = g.Real(i); break;
    default: break;
    }
}
bool CDxfInsert::Measure(DxfExtent& e) const
{
    e = PointExtent(insertion);
    return true;
}

// POLYLINE and its vertices
void CDxfVertex::Read(const DxfGroups& g)
{
    for (size_t i = g.begin(); i < g.end(); ++i) {
        switch (g.Code(i)) {
        case 10: east = g.Real(i); break;
        case 20: north = g.Real(i); break;
        case 40: startWidth = g.Real(i); break;
        case 41: endWidth = g.Real(i); break;
        case 42: bulge = g.Real(i); break;
        default: break;
        }
    }
}
void CDxfPolyline::ReadOwn(const DxfGroups& g, size_t i)
{
    // Groups 10 and 20 of the POLYLINE record itself are ignored here; positions come from the
    // VERTEX records that CDxfDrawing reads afterwards.
    switch (g.Code(i)) {
    case 70: flags = g.Int(i); break;
    case 39: thickness = g.Real(i); break;
    case 48: ownScale = g.Real(i); break;
    default: break;
    }
}
bool CDxfPolyline::Measure(DxfExtent& e) const
{
    // Without vertices there is no point to seed the box, and false tells the caller not to use e.
    if (vertices.empty()) return false;
    e = DxfExtent{vertices[0].north, vertices[0].north, vertices[0].east, vertices[0].east};
    for (const CDxfVertex& v : vertices) e.Widen(DxfExtent{v.north, v.north, v.east, v.east});
    return true;
}

// DIMENSION
void CDxfDimension::ReadOwn(const DxfGroups& g, size_t i)
{
    // Bases 13 and 14 also cover 23, 33, 24 and 34, so the switch below is reached just for codes
    // outside these three points.
    if (ReadPoint(g, i, 10, definition) || ReadPoint(g, i, 13, extension1) || ReadPoint(g, i, 14, extension2))
        return;
    switch (g.Code(i)) {
    case 1: textOverride = g.Text(i); break;
    case 2: blockName = g.Text(i); break;
    case 3: styleName = g.Text(i); break;
    case 53: textRotation = g.Real(i); break;
    default: break;
    }
}
bool CDxfDimension::Measure(DxfExtent& e) const
{
    const DxfPoint pts[3] = {definition, extension1, extension2};
    e = BoxOf(pts, 3);
    return true;
}
