// The drawing's entities: each reads its groups, draws itself through the view
// transform and reports its extent. Points are (north, east, height) = DXF (Y, X, Z).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mapview/dxf/DxfGroups.h"
#include "platform/base/WinTypes.h"

class CDxfLayer;
class CDxfLineType;
class CDxfTextStyle;
class DxfPainter;
class DC;
class GraphPar;

struct DxfPoint {
    double north = 0, east = 0, height = 0;
};

struct DxfExtent {
    double minNorth = 0, maxNorth = 0, minEast = 0, maxEast = 0;
    void Widen(const DxfExtent& e);
};

// The box holding every extent added (none until the first).
struct DxfExtentUnion {
    bool any = false;
    DxfExtent box;
    void Add(const DxfExtent& e)
    {
        if (any) box.Widen(e);
        else box = e;
        any = true;
    }
};

class CDxfEntity {
public:
    virtual ~CDxfEntity() = default;
    // Reads the entity's own groups, then the groups every entity has.
    void Read(const DxfGroups& groups, DxfNamePool& names);

    // Draws into the device context; nothing without view settings.
    void Draw(DC& dc) const;
    virtual void Draw(DxfPainter& painter) const = 0;
    // False (outputs untouched) on a hidden layer or when there is nothing to measure.
    bool GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const;
    // False when the entity must not be drawn; else the colour to draw in.
    bool ResolveColor(COLORREF& color) const;

    // Common groups.
    int32_t handle = 0;
    const std::wstring* lineTypeName = nullptr;  // "BYLAYER" unless given
    const std::wstring* layerName = nullptr;
    double lineTypeScale = 1.0;
    int32_t visibility = 0;
    int32_t colorIndex = 256;
    int32_t spaceFlag = 0;
    int32_t proxySize = 0;
    const std::wstring* subclassMarker = nullptr;
    const std::wstring* textStyleName = nullptr;  // TEXT only

    // Links made after reading.
    const CDxfLayer* layer = nullptr;
    const CDxfLineType* lineType = nullptr;
    const CDxfTextStyle* textStyle = nullptr;
    const GraphPar* view = nullptr;
    // Read inside a block definition: kept, but not model space, so never drawn or measured.
    bool inBlock = false;

protected:
    virtual void ReadOwn(const DxfGroups& groups, size_t i) = 0;
    virtual void AfterRead() {}
    // The entity's own extent, regardless of its layer.
    virtual bool Measure(DxfExtent& e) const = 0;
    friend class CDxfDrawing;
};

class CDxfLine : public CDxfEntity {
public:
    DxfPoint start, end;
    double thickness = 0;
    DxfPoint extrusion;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfPoint : public CDxfEntity {
public:
    DxfPoint location;
    double thickness = 0, xAxisAngle = 0;
    DxfPoint extrusion;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfCircle : public CDxfEntity {
public:
    DxfPoint centre;
    double radius = 0, thickness = 0;
    DxfPoint extrusion;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
    RECT ScreenBox(const GraphPar& view) const;
};

class CDxfArc : public CDxfCircle {
public:
    double startAngle = 0, endAngle = 0;  // degrees, counterclockwise from east
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
};

class CDxfEllipse : public CDxfEntity {
public:
    DxfPoint centre;
    DxfPoint majorAxis;  // end of the major axis, relative to the centre
    double ratio = 0, startParam = 0, endParam = 0;
    DxfPoint extrusion;
    // Derived once after reading.
    double axisAngle = 0, semiMajor = 0, semiMinor = 0;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

    // At most this many steps along the major axis per draw, however large the ellipse.
    static constexpr double kMaxSteps = 2e5;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    void AfterRead() override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfText : public CDxfEntity {
public:
    std::wstring text;
    DxfPoint first, second;
    double height = 0, widthFactor = 1.0, rotation = 0, obliqueAngle = 0, thickness = 0;
    int32_t generationFlags = 0, hJustify = 0, vJustify = 0;
    DxfPoint extrusion;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;
    // The text alignment flags for a justification pair.
    static UINT AlignmentFor(int32_t vJustify, int32_t hJustify);

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfSolid : public CDxfEntity {
public:
    DxfPoint corners[4];
    double thickness = 0;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfInsert : public CDxfEntity {
public:
    std::wstring blockName;
    DxfPoint insertion;
    double xScale = 1.0, yScale = 1.0, zScale = 1.0, rotation = 0;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

struct CDxfVertex {
    double east = 0, north = 0, startWidth = 0, endWidth = 0, bulge = 0;
    void Read(const DxfGroups& g);
};

class CDxfPolyline : public CDxfEntity {
public:
    int32_t flags = 0;
    double thickness = 0;
    double ownScale = 1.0;  // group 48, kept apart from the common line type scale
    // In the drawing's arena, which the polyline lives in too.
    std::span<const CDxfVertex> vertices;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

class CDxfDimension : public CDxfEntity {
public:
    std::wstring textOverride, blockName, styleName;
    DxfPoint definition, extension1, extension2;
    double textRotation = 0;
    void Draw(DxfPainter& p) const override;
    using CDxfEntity::Draw;

protected:
    void ReadOwn(const DxfGroups& g, size_t i) override;
    bool Measure(DxfExtent& e) const override;
};

// The 257-entry colour-index palette (index 256 is white).
COLORREF DxfColorPalette(int index);
