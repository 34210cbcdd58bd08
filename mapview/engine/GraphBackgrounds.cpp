// Loading the background layers: DXF drawings and shapefiles from the project's list.
#include <unordered_set>

#include "mapview/dialogs/GraphDXFProgressDlg.h"
#include "mapview/engine/Graph.h"
#include "mapview/MapMessages.h"
#include "platform/base/StringUtil.h"
#include "platform/core/MessageQueue.h"

namespace {

// A list may name one file many times (a damaged set held thousands of copies of one
// line): each file is read and drawn once, as drawing it again would add nothing.
class LoadedOnce {
public:
    bool First(const BackgroundFileItem& item)
    {
        if (item.enabled == 0) return true;  // not loaded anyway
        std::wstring path = ToUpper(item.path);
        while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
        return seen_.insert(std::move(path)).second;
    }

private:
    std::unordered_set<std::wstring> seen_;
};

}  // namespace

void CGraph::SetDxfFileList(BackgroundFileList* list)
{
    if (!list) return;
    dxfFiles_ = list;
    dxf_.SetViewSettings(par_);
    LoadDxfBackgrounds();
}

void CGraph::SetShapefileList(BackgroundFileList* list)
{
    if (!list) return;
    shapeFiles_ = list;
    if (par_) PassViewToShapefiles();
    LoadShapefileBackgrounds();
}

void CGraph::SetImageFileList(BackgroundFileList* list)
{
    if (!list) return;
    imageFiles_ = list;
    LoadRasterBackground();
}

void CGraph::LoadRasterBackground()
{
    raster_.Reset();
    raster_.SetViewSettings(par_);
    // A file that cannot be read leaves the layer empty; the rest of the map still draws.
    if (imageFiles_ && !imageFiles_->items.empty()) raster_.Load(imageFiles_->items.front().path, 1);
}

void CGraph::LoadDxfBackgrounds()
{
    // Drawings already read whose files are unchanged are kept, not read (and their
    // damage said) again.
    dxf_.BeginReload();
    dxf_.SetViewSettings(par_);
    if (!dxfFiles_ || dxfFiles_->items.empty()) {
        dxf_.EndReload();
        return;
    }
    CGraphDXFProgressDlg progress;
    progress.Create(nullptr);
    progress.SetRange(0, 100);
    progress.ShowWindow(SW_SHOW);
    LoadedOnce once;
    for (const BackgroundFileItem& item : dxfFiles_->items) {
        if (progress.QuitRequested()) break;  // the program is ending
        if (GetBackgroundFileType(item.path) != kBackgroundDxf || !once.First(item)) continue;
        progress.SetText(item.path);
        dxf_.LoadFile(item, progress.GetSafeHwnd());
    }
    dxf_.EndReload();
    for (std::wstring& p : dxf_.TakeProblems()) problems_.push_back(std::move(p));
    progress.DestroyWindow();
}

void CGraph::LoadShapefileBackgrounds()
{
    shapes_.Reset();
    if (!shapeFiles_ || shapeFiles_->items.empty()) return;
    CGraphDXFProgressDlg progress;
    progress.Create(nullptr);
    progress.SetRange(0, 100);
    progress.ShowWindow(SW_SHOW);
    const HWND window = progress.GetSafeHwnd();
    SendMessage(window, UM_LOADPROGRESS, 0, 0);
    LoadedOnce once;
    for (const BackgroundFileItem& item : shapeFiles_->items) {
        if (progress.QuitRequested()) break;  // the program is ending
        if (GetBackgroundFileType(item.path) != kBackgroundShapefile || !once.First(item)) continue;
        progress.SetText(item.path);
        shapes_.OpenShapefile(item, [window](int wParam, int lParam) {
            SendMessage(window, UM_LOADPROGRESS, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
        });
    }
    progress.DestroyWindow();
}

int CGraph::GetBackgroundExtent(double& minNorth, double& minEast, double& maxNorth, double& maxEast) const
{
    DxfExtentUnion all;
    DxfExtent e;
    if (dxf_.GetExtents(e.minNorth, e.maxNorth, e.minEast, e.maxEast)) all.Add(e);
    if (shapes_.GetExtent(e.minNorth, e.maxNorth, e.minEast, e.maxEast)) all.Add(e);
    if (raster_.GetBounds(e.minNorth, e.maxNorth, e.minEast, e.maxEast)) all.Add(e);
    if (!all.any) return 0;
    minNorth = all.box.minNorth, maxNorth = all.box.maxNorth, minEast = all.box.minEast, maxEast = all.box.maxEast;
    return 1;
}

void CGraph::SetDisplayEllipsoid(const std::wstring& name, double a, double invF) { shapes_.SetEllipsoid(name, a, invF); }

void CGraph::SetDisplayProjectionType(int type) { shapes_.SetProjectionType(type); }

void CGraph::SetDisplayProjectionParams(double lon0, double lat0, double falseNorthing, double falseEasting,
                                        double scale, double height)
{
    shapes_.SetProjectionParams(lon0, lat0, falseNorthing, falseEasting, scale, height);
}

std::vector<std::wstring> CGraph::TakeBackgroundProblems()
{
    std::vector<std::wstring> out;
    out.swap(problems_);
    return out;
}
