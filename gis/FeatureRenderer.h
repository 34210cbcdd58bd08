#pragma once
// Draws the features of one layer.
namespace pelagor::gis {

class CMapLayer;

class CFeatureRenderer {
public:
    explicit CFeatureRenderer(CMapLayer* layer) : layer_(layer) {}
    virtual ~CFeatureRenderer() = default;
    CMapLayer* GetLayer() const { return layer_; }

private:
    CMapLayer* layer_;
};

}  // namespace pelagor::gis
