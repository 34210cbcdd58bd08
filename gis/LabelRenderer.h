#pragma once
// Writes the label field of each visible feature beside it, top layer first,
// dropping labels that would overlap ones already placed.
#include "gis/LabelRectRegistry.h"

namespace pelagor::gis {

class CLabelRenderer {
public:
    virtual ~CLabelRenderer() = default;
    CLabelRectRegistry& GetRegistry() { return registry_; }

private:
    CLabelRectRegistry registry_;
};

}  // namespace pelagor::gis
