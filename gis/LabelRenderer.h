#pragma once
// Writes the label field of each visible feature beside it, top layer first,
// dropping labels that would touch or overlap ones already placed.
#include <string>

#include "gis/LabelRectRegistry.h"

class DC;

namespace pelagor::gis {

class CGisMap;
class CMapLayer;

class CLabelRenderer {
public:
    virtual ~CLabelRenderer() = default;
    virtual void Draw(DC& dc, const CGisMap& map);
    CLabelRectRegistry& GetRegistry() { return registry_; }

private:
    void DrawLayer(DC& dc, const CGisMap& map, CMapLayer& layer, int& key);
    void Place(DC& dc, const CGisMap& map, double x, double y, const std::wstring& text, bool overlap, int& key);

    CLabelRectRegistry registry_;
};

}  // namespace pelagor::gis
