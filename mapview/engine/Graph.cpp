/*
 * Draws the map's background layers into an off-screen bitmap and works out the origin and scale
 * for zooming, panning, fitting and following. An origin is the view's south-west corner: x counts
 * north and y east, while screen rows count downward, hence the "height minus row" in the
 * arithmetic. Those requests end in SetOrigin, which refuses unusable values, stores and saves the
 * others in the shared view settings and renders again. Blit then copies the finished bitmap, so a
 * repaint draws no layer anew. Until the view settings are set, the requests do nothing.
 */
#include "mapview/engine/Graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mapview/MapMessages.h"
#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Wnd.h"

namespace {

// Real time one redraw on the screen gives the raster tiles it has to decode.
constexpr int kRasterStepMs = 40;

// The tolerance is absolute, so a request that differs by less than 0.0001 in each compared value
// costs neither a save nor a render.
bool Near(double a, double b) { return std::fabs(a - b) < 0.0001; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

CGraph::CGraph() : tools_(std::make_unique<CMapToolRegistry>())
{
    tools_->Register(kMapToolHandler, std::make_unique<CMapTool>());
}

// The bitmap is a bare GDI handle that no member frees. The tools are deleted here, while the
// engine's other members still exist.
CGraph::~CGraph()
{
    if (backBuffer_) DeleteObject(backBuffer_);
    tools_->DeleteAll();
}

// Copies the settings by value, so that a later change to the shared GraphPar shows up as a
// difference. The caller must have checked par_.
CGraph::RenderedView CGraph::CurrentView() const
{
    return RenderedView{par_->GetStartCor(),  par_->GetScale(),     par_->GetRotateUse(), par_->GetRotateAngle(),
                        par_->GetRotateCor(), par_->GetClientRect(), par_->GetBackColor()};
}

// Compares exactly, not with Near, so the smallest move by another engine counts. The origin's
// height is left out, since SetOrigin does not treat a change of it alone as a new view either.
bool CGraph::RenderedViewIsCurrent() const
{
    if (!par_ || !rendered_) return false;
    const RenderedView now = CurrentView();
    const RenderedView& r = *rendered_;
    return now.start.dCoorx == r.start.dCoorx && now.start.dCoory == r.start.dCoory && now.scale == r.scale &&
           now.rotateUse == r.rotateUse && now.rotateAngle == r.rotateAngle &&
           now.rotateCor.dCoorx == r.rotateCor.dCoorx && now.rotateCor.dCoory == r.rotateCor.dCoory &&
           std::memcmp(&now.client, &r.client, sizeof(RECT)) == 0 && now.back == r.back &&
           !raster_.ChangedSinceDraw();
}

void CGraph::Render()
{
    if (!par_) return;
    if (backBuffer_) {
        DeleteObject(backBuffer_);
        backBuffer_ = 0;
    }
    const RECT client = par_->GetClientRect();
    // Recorded before the size check, so that a client area of no size counts as rendered and is
    // not asked for again and again; Blit then finds no buffer and copies nothing.
    rendered_ = CurrentView();
    if (Width(client) <= 0 || Height(client) <= 0) return;
    HDC windowDc = view_ ? view_->GetDC() : 0;
    HDC memory = CreateCompatibleDC(windowDc);
    // A window's DC gives a bitmap of the screen's kind; without a window the
    // buffer is a plain 32-bit one.
    backBuffer_ = windowDc ? CreateCompatibleBitmap(windowDc, Width(client), Height(client))
                           : CreateBitmap(Width(client), Height(client), 1, 32, nullptr);
    DC* dc = DcFromHandle(memory);
    if (dc && backBuffer_) {
        dc->SetBkMode(TRANSPARENT);
        HGDIOBJ old = dc->SelectObject(backBuffer_);
        // The buffer's (0, 0) is the client rectangle's top-left corner.
        dc->SetViewportOrgEx(-client.left, -client.top);
        DrawFrame(*dc);
        // The view settings are shared: another engine (navigation) may have moved them.
        PassViewToShapefiles();
        raster_.SetViewSettings(par_);
        // On the screen a redraw leaves the tiles it has no time for to the next one,
        // so the window answers between them; the view is asked for that one now.
        raster_.SetStepMs(view_ ? kRasterStepMs : 0);
        raster_.Draw(*dc, client.left, client.top, client.right, client.bottom);
        // Posted, not sent: this render finishes and releases its device contexts before the view
        // handles the message.
        if (raster_.Pending() && view_) ::PostMessageW(view_->GetSafeHwnd(), UM_VIEWREFRESH, 0, 1);
        // The wait cursor stays up while tiles of the window wait.
        if (!raster_.Pending())
            rasterWait_.reset();
        else if (!rasterWait_)
            rasterWait_ = std::make_unique<CWaitCursor>();
        // Later layers cover earlier ones: raster at the bottom, then drawings, then shapefiles,
        // with the north arrow and scale bar on top.
        dxf_.DrawAll(*dc, client);
        shapes_.Draw(*dc);
        DrawNorthArrow(*dc);
        DrawScaleBar(*dc);
        // The bitmap has to leave this device context before Blit can select it into another, as
        // GDI allows a bitmap in one at a time.
        dc->SelectObject(old);
    }
    DeleteDC(memory);
    if (windowDc) view_->ReleaseDC(windowDc);
}

void CGraph::Blit(DC& dc, int x, int y) const
{
    if (!backBuffer_ || !par_) return;
    const RECT client = par_->GetClientRect();
    HDC memory = CreateCompatibleDC(0);
    DC* source = DcFromHandle(memory);
    HGDIOBJ old = source->SelectObject(backBuffer_);
    dc.BitBlt(x, y, Width(client), Height(client), source, 0, 0, SRCCOPY);
    source->SelectObject(old);
    DeleteDC(memory);
}

// The shapefile layer is handed plain numbers rather than the GraphPar, so it must be told again
// after a change and before it draws. Callers check par_ first.
void CGraph::PassViewToShapefiles()
{
    const GraphPoint s = par_->GetStartCor();
    shapes_.SetView(s.dCoorx, s.dCoory, par_->GetScale(), par_->GetClientRect());
    const GraphPoint c = par_->GetRotateCor();
    shapes_.SetRotation(par_->GetRotateUse() != 0, par_->GetRotateAngle(), c.dCoorx, c.dCoory);
}

void CGraph::SetClientRect(const RECT& rect)
{
    if (!par_) return;
    const RECT old = par_->GetClientRect();
    if (std::memcmp(&old, &rect, sizeof rect) == 0) return;
    par_->SetClientRect(rect.left, rect.top, rect.right, rect.bottom);
    PassViewToShapefiles();
    Render();
}

void CGraph::SetOrigin(const GraphPoint& start, double scale, bool redraw)
{
    if (!par_) return;
    // The selection goes even when the request is then refused or changes nothing.
    shapes_.ClearSelection();
    // A scale that would make the transform unusable is never taken (nor saved).
    if (!GraphPar::UsableScale(scale) || !std::isfinite(start.dCoorx) || !std::isfinite(start.dCoory)) return;
    const GraphPoint now = par_->GetStartCor();
    if (Near(now.dCoorx, start.dCoorx) && Near(now.dCoory, start.dCoory) && Near(par_->GetScale(), scale)) return;
    par_->SetStartCor(start.dCoorx, start.dCoory, start.dCoorh);
    par_->SetScale(scale);
    par_->Save();
    // Without redraw the new view is stored and saved but the buffer still shows the old one;
    // RenderedViewIsCurrent reports that until the next Render.
    if (redraw) {
        PassViewToShapefiles();
        Render();
        if (view_) view_->Invalidate(FALSE);
    }
}

void CGraph::SetRotation(const GraphPoint& centre, double degrees)
{
    if (!par_) return;
    const GraphPoint now = par_->GetRotateCor();
    if (Near(now.dCoorx, centre.dCoorx) && Near(now.dCoory, centre.dCoory) && Near(par_->GetRotateAngle(), degrees))
        return;
    par_->SetRotateCor(centre.dCoorx, centre.dCoory, centre.dCoorh);
    par_->SetRotateAngle(degrees);
    par_->Save();
    // While rotation is switched off, the centre and angle are only stored, as they do not alter
    // the picture.
    if (par_->GetRotateUse()) {
        PassViewToShapefiles();
        Render();
        if (view_) view_->Invalidate(FALSE);
    }
}

// Compares the point's distance from the view's middle with half its extent, edges included. With
// the origin at north 1000, 400 rows and scale 0.5, the view is 200 high: north 1150 is 50 from
// the middle and stays, while 1250 is 150 away, so the origin becomes 1150 and the point is
// centred.
void CGraph::EnsureVisible(const GraphPoint& p, bool& moved)
{
    moved = false;
    if (!par_) return;
    const GraphPoint q = par_->GetRotateUse() ? par_->Rotate(p, false) : p;
    const RECT c = par_->GetClientRect();
    const double scale = par_->GetScale();
    const double h = Height(c) * scale, w = Width(c) * scale;
    const GraphPoint s = par_->GetStartCor();
    if (std::fabs(q.dCoorx - s.dCoorx - h / 2) <= h / 2 && std::fabs(q.dCoory - s.dCoory - w / 2) <= w / 2) return;
    SetOrigin(GraphPoint{q.dCoorx - h / 2, q.dCoory - w / 2, 0}, scale, true);
    moved = true;
}

int CGraph::ZoomInAt(POINT p1, POINT p2)
{
    if (!par_) return 0;
    // Both sides must exceed 5 pixels to count as a dragged box; anything smaller is taken as a
    // click at the release point.
    if (std::abs(p1.x - p2.x) > 5 && std::abs(p1.y - p2.y) > 5) {
        GraphPoint a, b;
        par_->ScreenToWorldPt(p1.x, p1.y, a);
        par_->ScreenToWorldPt(p2.x, p2.y, b);
        return ZoomToRect(std::min(a.dCoorx, b.dCoorx), std::min(a.dCoory, b.dCoory), std::max(a.dCoorx, b.dCoorx),
                          std::max(a.dCoory, b.dCoory));
    }
    const double scale = par_->GetScale();
    if (!(scale * 70 > 0.01)) return 0;  // the zoom-in limit
    GraphPoint w;
    par_->ScreenToWorldPt(p2.x, p2.y, w);
    const double s = scale * 0.75;
    const RECT c = par_->GetClientRect();
    // Keeps the clicked place under the pointer. From scale 1 to 0.75, a click at column 200, row
    // 100 of 400 puts the origin 300 * 0.75 = 225 south and 150 west of it.
    SetOrigin(GraphPoint{w.dCoorx - (Height(c) - p2.y) * s, w.dCoory - p2.x * s, 0}, s, true);
    return 1;
}

int CGraph::ZoomOutAt(POINT p1, POINT p2)
{
    if (!par_) return 0;
    const RECT c = par_->GetClientRect();
    POINT centre = p2;
    double k = 2;
    const int dx = std::abs(p1.x - p2.x), dy = std::abs(p1.y - p2.y);
    if (dx > 5 && dy > 5) {
        centre = POINT{static_cast<LONG>((p1.x + p2.x + 1) * 0.5), static_cast<LONG>((p1.y + p2.y + 1) * 0.5)};
        // The larger ratio makes the present view shrink to fit the box's size: in an 800 by 400
        // client, a 200 by 50 box gives max(4, 8) = 8, leaving 100 by 50 pixels. A click just
        // doubles the scale.
        k = std::max(double(Width(c)) / dx, double(Height(c)) / dy);
    }
    GraphPoint w;
    par_->ScreenToWorldPt(centre.x, centre.y, w);
    const double s = par_->GetScale() * k;
    SetOrigin(GraphPoint{w.dCoorx - (Height(c) - centre.y) * s, w.dCoory - centre.x * s, 0}, s, true);
    return 1;
}

int CGraph::Pan(POINT p1, POINT p2)
{
    if (!par_ || (p1.x == p2.x && p1.y == p2.y)) return 0;
    const GraphPoint s = par_->GetStartCor();
    const double scale = par_->GetScale();
    // The map follows the pointer. At scale 2, a drag 30 pixels right and 20 up moves the origin
    // 60 west and 40 south.
    SetOrigin(GraphPoint{s.dCoorx - (p1.y - p2.y) * scale, s.dCoory - (p2.x - p1.x) * scale, 0}, scale, true);
    return 1;
}

int CGraph::ZoomToRect(double minNorth, double minEast, double maxNorth, double maxEast)
{
    if (!par_ || maxNorth < minNorth || maxEast < minEast) return 0;
    const RECT c = par_->GetClientRect();
    // Before the view has its size there is nothing to fit into.
    if (Width(c) <= 0 || Height(c) <= 0) return 0;
    const double sN = (maxNorth - minNorth) / Height(c), sE = (maxEast - minEast) / Width(c);
    // The larger scale lets both directions fit. A box 200 north by 300 east in an 800 by 400
    // client needs 0.5 and 0.375; at 0.5 the view is 400 wide, leaving 50 free on either side.
    double s = sN > sE ? sN : sE;
    // A box of no size (one point) is centred at the present scale instead of
    // setting a scale no transform can use.
    if (!GraphPar::UsableScale(s)) s = GraphPar::UsableScale(par_->GetScale()) ? par_->GetScale() : 1.0;
    const double cn = (minNorth + maxNorth) / 2, ce = (minEast + maxEast) / 2;
    // A NaN bound passes the ordering test at the top, because comparisons with NaN are false, and
    // is stopped here.
    if (!std::isfinite(cn) || !std::isfinite(ce)) return 0;
    SetOrigin(GraphPoint{cn - Height(c) * s / 2, ce - Width(c) * s / 2, 0}, s, true);
    return 1;
}

// Finds the scale at which the box fills the inner 80 percent, grows the box by a tenth of the
// client at that scale, and leaves the fitting to ZoomToRect. For 320 north in 400 rows, where
// north decides, the scale is 320 / 320 = 1, the margin 40 on each side, and the grown 400 fits at
// scale 1 again.
int CGraph::ZoomToRectWithMargin(double minNorth, double minEast, double maxNorth, double maxEast)
{
    if (!par_ || maxNorth < minNorth || maxEast < minEast) return 0;
    const RECT c = par_->GetClientRect();
    if (Width(c) <= 0 || Height(c) <= 0) return 0;
    constexpr double kMargin = 0.1;
    const double inner = 1.0 - 2.0 * kMargin;
    const double s = std::max((maxNorth - minNorth) / (Height(c) * inner), (maxEast - minEast) / (Width(c) * inner));
    // Grown by the margin at the scale it will be shown at; a box of no size stays one.
    const double dn = GraphPar::UsableScale(s) ? Height(c) * kMargin * s : 0.0;
    const double de = GraphPar::UsableScale(s) ? Width(c) * kMargin * s : 0.0;
    return ZoomToRect(minNorth - dn, minEast - de, maxNorth + dn, maxEast + de);
}
