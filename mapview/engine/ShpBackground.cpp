/*
 * Passes the engine's background calls on to a single vector map object. The constructor makes
 * that map, and Reset empties it but keeps the object. Should there be none, SetView, SetRotation
 * and OpenShapefile create one, while the other calls do nothing or return a neutral result.
 */
#include "mapview/engine/ShpBackground.h"

#include "platform/base/DeviceFs.h"

using pelagor::gis::CGisMap;

CShpBackground::CShpBackground() : map_(std::make_unique<CGisMap>()) {}

CShpBackground::~CShpBackground()
{
    if (map_) map_->Reset();
}

void CShpBackground::Draw(DC& dc)
{
    if (map_) map_->DrawLayers(dc);
}

void CShpBackground::Reset()
{
    if (map_) map_->Reset();
}

// Returns 0 without a map, leaving the four outputs as the caller set them, so they may be read
// only after a 1.
int CShpBackground::GetExtent(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    if (!map_) return 0;
    // The vector engine's X is the northing and Y the easting.
    return map_->GetFullExtent(minNorth, maxNorth, minEast, maxEast) ? 1 : 0;
}

void CShpBackground::SetView(double originNorth, double originEast, double scale, const RECT& client)
{
    if (!map_) map_ = std::make_unique<CGisMap>();
    map_->SetView(originNorth, originEast, scale, client);
}

void CShpBackground::SetRotation(bool use, double degrees, double centreNorth, double centreEast)
{
    if (!map_) map_ = std::make_unique<CGisMap>();
    map_->SetRotation(use, degrees, centreNorth, centreEast);
}

// Unlike SetView, this and the projection setters create no map: values given while there is none
// are not kept for later.
void CShpBackground::SetEllipsoid(const std::wstring& name, double a, double invF)
{
    if (map_) map_->SetDisplayEllipsoid(name, a, invF);
}

void CShpBackground::SetProjectionType(int type)
{
    if (map_) map_->SetDisplayProjectionType(type);
}

void CShpBackground::SetProjectionParams(double lon0, double lat0, double falseNorthing, double falseEasting,
                                         double scale, double height)
{
    if (map_) map_->SetDisplayProjectionParams(lon0, lat0, falseNorthing, falseEasting, scale, height);
}

bool CShpBackground::SelectAt(POINT p)
{
    if (!map_) return true;
    return map_->SelectInRect(p.x, p.y);
}

bool CShpBackground::HasSelection() const { return map_ && map_->HasSelection(); }

void CShpBackground::ClearSelection()
{
    if (map_) map_->ClearSelection();
}

pelagor::gis::CFeatureClass* CShpBackground::GetSelectedDataset() const
{
    return map_ ? map_->GetSelectedFeatureClass() : nullptr;
}

pelagor::gis::CGeoFeature* CShpBackground::GetSelectedFeature() const
{
    return map_ ? map_->GetSelectedFeature() : nullptr;
}

void CShpBackground::DrawSelection(DC& dc) const
{
    if (map_ && map_->HasSelection()) map_->DrawSelection(&dc);
}

// Gives no result: a disabled item, a blank path or a file that is not there is passed over
// silently, without a call to the progress sink.
void CShpBackground::OpenShapefile(BackgroundFileItem item, const pelagor::gis::LoadProgressSink& progress)
{
    if (!map_) map_ = std::make_unique<CGisMap>();
    if (item.enabled == 0) return;
    // The item came by value, so its path can be moved out and trimmed without touching the
    // caller's list. Blanks are cut at the end only, and a path of nothing but blanks becomes
    // empty and stops at the next test.
    std::wstring path = std::move(item.path);
    while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
    if (path.empty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    map_->OpenShapefileLayer(path, progress);
}
