/*
 * Turns a mouse drag into a zoom or pan of the engine, and a press into a selection. The press
 * fixes the start point, each move draws a rubber band from there, and the release hands both
 * points to the engine and repaints the view if something changed. The registry owns the tools and
 * keeps the chosen handler and mode beside them.
 */
#include "mapview/engine/MapTools.h"

#include <cstdlib>

#include "mapview/engine/Graph.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Wnd.h"

// The handler is not checked against the registered tools: choosing an id without one makes
// GetCurrentTool return null.
int CMapToolRegistry::SelectTool(int handler, int mode)
{
    const int previous = handler_;
    handler_ = handler;
    mode_ = mode;
    return previous;
}

CMapTool* CMapToolRegistry::GetCurrentTool() const
{
    const auto it = tools_.find(handler_);
    return it == tools_.end() ? nullptr : it->second.get();
}

void CMapToolRegistry::DeleteAll()
{
    tools_.clear();
    handler_ = 0;
    mode_ = kToolNone;
}

void CMapTool::OnLButtonDown(const CMapToolEvent& e)
{
    CGraph* engine = e.GetEngine();
    if (!engine) return;
    press_ = current_ = e.GetPoint();
    // Forgets the band of an earlier drag, as the first move would otherwise draw that figure
    // while trying to erase it.
    band_.clear();
    if (e.GetMode() == kToolSelect) engine->SelectAt(press_);
}

void CMapTool::OnMouseMove(const CMapToolEvent& e)
{
    CGraph* engine = e.GetEngine();
    if (!engine || !engine->GetView()) return;
    const int mode = e.GetMode();
    if (mode != kToolZoomIn && mode != kToolZoomOut && mode != kToolPan) return;
    CWnd* view = engine->GetView();
    HDC hdc = view->GetDC();
    DC* dc = DcFromHandle(hdc);
    if (!dc) return;
    // Drawn in NOT-XOR: the same figure drawn again takes itself away.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = dc->SelectObject(pen);
    const POINT p = e.GetPoint();
    // Erasing works only if a figure is repeated exactly, so the old and the new one share this
    // code, the pen and the drawing mode.
    auto figure = [&](POINT to) {
        if (mode == kToolPan) {
            dc->MoveToEx(press_.x, press_.y);
            dc->LineTo(to.x, to.y);
        } else {
            dc->Rectangle(press_.x, press_.y, to.x, to.y);
        }
    };
    int oldMode = 0;
    HGDIOBJ oldBrush = 0;
    if (mode != kToolPan) {
        oldMode = dc->SetBkMode(TRANSPARENT);
        // With the null brush only the outline is drawn; a filled rectangle would invert the map
        // inside it.
        oldBrush = dc->SelectObject(GetStockObject(NULL_BRUSH));
    }
    // The old band goes before the new one is drawn; band_ holds one end point at most.
    if (!band_.empty()) {
        figure(band_.back());
        band_.clear();
    }
    figure(p);
    band_.push_back(p);
    current_ = p;
    if (mode != kToolPan) {
        dc->SelectObject(oldBrush);
        dc->SetBkMode(oldMode);
    }
    dc->SelectObject(oldPen);
    DeleteObject(pen);
    dc->SetROP2(oldRop);
    view->ReleaseDC(hdc);
}

void CMapTool::OnLButtonUp(const CMapToolEvent& e)
{
    CGraph* engine = e.GetEngine();
    if (!engine || !engine->GetView()) return;
    const POINT r = e.GetPoint();
    int changed = 0;
    switch (e.GetMode()) {
    case kToolZoomIn: changed = engine->ZoomInAt(press_, r); break;
    case kToolZoomOut: changed = engine->ZoomOutAt(press_, r); break;
    case kToolPan: changed = engine->Pan(press_, r); break;
    default: break;
    }
    if (changed) engine->GetView()->Invalidate(FALSE);
    band_.clear();
}
