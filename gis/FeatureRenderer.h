#pragma once
// Draws the features of one layer, and the selected feature.
class DC;

namespace pelagor::gis {

class CGisMap;
class CGeoFeature;
class CMapLayer;
struct GeoBox;

class CFeatureRenderer {
public:
    explicit CFeatureRenderer(CMapLayer* layer) : layer_(layer) {}
    virtual ~CFeatureRenderer() = default;
    CMapLayer* GetLayer() const { return layer_; }
    virtual void Draw(DC& dc, const CGisMap& map);

private:
    CMapLayer* layer_;
};

// Whether a feature box meets the view box: points with a 1e-8 tolerance,
// other kinds when the boxes touch.
bool FeatureInView(const GeoBox& feature, const GeoBox& view, bool pointLayer);

// One feature's geometry with the pen and brush selected in dc; polygons as
// one filled shape with holes left open.
void DrawFeatureGeometry(DC& dc, const CGisMap& map, const CGeoFeature& f, int geometryCode, bool outlinedSquares);

}  // namespace pelagor::gis
