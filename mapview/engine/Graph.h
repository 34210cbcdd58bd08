// The map drawing engine: renders the background layers into a back buffer,
// draws the scale bar, north arrow and position arrow, and changes the view
// window (origin, scale, rotation) for zoom, pan and follow requests. The view
// window itself is the shared GraphPar; the engine only points to it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "mapview/dxf/BackgroundList.h"
#include "mapview/engine/BackgroundFiles.h"
#include "mapview/engine/MapTools.h"
#include "mapview/engine/ShpBackground.h"
#include "mapview/raster/RasterBackground.h"
#include "mapview/view/GraphPar.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/ui/WaitCursor.h"

class CWnd;
class DC;

class CGraph {
public:
    CGraph();
    virtual ~CGraph();
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    void SetGraphPar(GraphPar* par) { par_ = par; }
    GraphPar* GetGraphPar() const { return par_; }
    void SetView(CWnd* view)
    {
        if (view) view_ = view;
    }
    CWnd* GetView() const { return view_; }
    CMapToolRegistry* GetToolRegistry() const { return tools_.get(); }

    // The back buffer: rebuilt by Render, copied to the view by Blit.
    void Render();
    void Blit(DC& dc, int x, int y) const;
    HBITMAP GetBackBuffer() const { return backBuffer_; }
    // False when the view settings changed since the last render (another engine
    // sharing them zoomed or panned), or a tile file the raster background showed
    // changed on disk: the buffer must be rendered again.
    bool RenderedViewIsCurrent() const;

    void SetClientRect(const RECT& rect);
    void SetOrigin(const GraphPoint& start, double scale, bool redraw);
    void SetRotation(const GraphPoint& centre, double degrees);
    void EnsureVisible(const GraphPoint& p, bool& moved);
    int ZoomInAt(POINT press, POINT release);
    int ZoomOutAt(POINT press, POINT release);
    int Pan(POINT press, POINT release);
    int ZoomToRect(double minNorth, double minEast, double maxNorth, double maxEast);
    // Zoom All: the rectangle fitted with a tenth of the client left free on every side, so that the
    // outermost features, their marks and the start of their labels stand clear of the edges.
    int ZoomToRectWithMargin(double minNorth, double minEast, double maxNorth, double maxEast);

    void DrawFrame(DC& dc) const;
    void DrawScaleBar(DC& dc) const;
    void DrawNorthArrow(DC& dc) const;
    void DrawPositionArrow(DC& dc, const GraphPoint& p, bool redraw);
    void ClearPointArray() { arrow_.clear(); }
    std::vector<GraphPoint>& PositionHistory() { return history_; }

    // Background layers.
    void SetDxfFileList(BackgroundFileList* list);
    void SetShapefileList(BackgroundFileList* list);
    void LoadDxfBackgrounds();
    // The raster layer takes the georeference file of the image list's first entry.
    void SetImageFileList(BackgroundFileList* list);
    void LoadRasterBackground();
    const CRasterBackground& RasterBackground() const { return raster_; }
    void LoadShapefileBackgrounds();
    int GetBackgroundExtent(double& minNorth, double& minEast, double& maxNorth, double& maxEast) const;
    void SetDisplayEllipsoid(const std::wstring& name, double a, double invF);
    void SetDisplayProjectionType(int type);
    void SetDisplayProjectionParams(double lon0, double lat0, double falseNorthing, double falseEasting,
                                    double scale, double height);
    bool SelectAt(POINT p) { return shapes_.SelectAt(p); }
    bool HasSelection() const { return shapes_.HasSelection(); }
    pelagor::gis::CFeatureClass* GetSelectedDataset() const { return shapes_.GetSelectedDataset(); }
    pelagor::gis::CGeoFeature* GetSelectedFeature() const { return shapes_.GetSelectedFeature(); }
    void DrawSelection(DC& dc) const { shapes_.DrawSelection(dc); }
    // Messages about background files that could not be read (or only in part),
    // collected by the loads since the last call.
    std::vector<std::wstring> TakeBackgroundProblems();

    const CBackgroundList& DxfBackgrounds() const { return dxf_; }
    CShpBackground& ShapefileBackgrounds() { return shapes_; }

    // The outline of the position arrow last drawn (tip, barb, position, barb).
    const std::vector<POINT>& ArrowOutline() const { return arrow_; }

private:
    void PassViewToShapefiles();
    void ShowProgress(bool show, const std::wstring& text);

    struct RenderedView {
        GraphPoint start;
        double scale;
        int rotateUse;
        double rotateAngle;
        GraphPoint rotateCor;
        RECT client;
        COLORREF back;
    };
    RenderedView CurrentView() const;

    std::unique_ptr<CMapToolRegistry> tools_;
    std::vector<GraphPoint> history_;
    std::vector<POINT> arrow_;
    CWnd* view_ = nullptr;
    CBackgroundList dxf_;
    CShpBackground shapes_;
    CRasterBackground raster_;
    BackgroundFileList* imageFiles_ = nullptr;
    HBITMAP backBuffer_ = 0;
    std::optional<RenderedView> rendered_;
    BackgroundFileList* dxfFiles_ = nullptr;
    BackgroundFileList* shapeFiles_ = nullptr;
    GraphPar* par_ = nullptr;
    std::vector<std::wstring> problems_;
    std::unique_ptr<CWaitCursor> rasterWait_;
};
