#pragma once
// Writes the label field of each visible feature beside it, top layer first,
// dropping labels that would touch or overlap ones already placed.
#include <cstdint>
#include <string>
#include <vector>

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
    // x, y: the anchor on the screen.
    void Place(DC& dc, double x, double y, const std::wstring& text, bool overlap, int& key);
    // Whether a label placed in this pass covers the screen pixel.
    bool Covered(double x, double y) const;

    CLabelRectRegistry registry_;
    std::vector<uint8_t> covered_;  // the client area, row by row
    int coverWidth_ = 0, coverHeight_ = 0;
};

}  // namespace pelagor::gis
