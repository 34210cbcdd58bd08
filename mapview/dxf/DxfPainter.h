// Drawing state for one pass over a drawing: the device context, the view, and
// the pens and brushes made for that pass (one per colour, all deleted at its end).
#pragma once

#include <unordered_map>

#include "platform/gdi/DC.h"

class GraphPar;

class DxfPainter {
public:
    DxfPainter(DC& dc, const GraphPar& view);
    ~DxfPainter();
    DxfPainter(const DxfPainter&) = delete;
    DxfPainter& operator=(const DxfPainter&) = delete;

    DC& dc() { return dc_; }
    const GraphPar& view() const { return view_; }
    void UsePen(COLORREF color);     // solid, one pixel
    void UseNullPen();
    void UseBrush(COLORREF color);   // solid
    void UseHollowBrush();

private:
    DC& dc_;
    const GraphPar& view_;
    HGDIOBJ oldPen_ = 0, oldBrush_ = 0;
    std::unordered_map<COLORREF, HPEN> pens_;
    std::unordered_map<COLORREF, HBRUSH> brushes_;
};
