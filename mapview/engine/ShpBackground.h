// The shapefile background layers: a small owner of the vector engine's map object.
#pragma once

#include <memory>
#include <string>

#include "gis/GisMap.h"
#include "mapview/dxf/BackgroundList.h"

class DC;

class CShpBackground {
public:
    CShpBackground();
    ~CShpBackground();
    CShpBackground(const CShpBackground&) = delete;
    CShpBackground& operator=(const CShpBackground&) = delete;

    void Draw(DC& dc);
    void Reset();
    int GetExtent(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const;
    void SetView(double originNorth, double originEast, double scale, const RECT& client);
    void SetRotation(bool use, double degrees, double centreNorth, double centreEast);
    void SetEllipsoid(const std::wstring& name, double semiMajorAxis, double inverseFlattening);
    void SetProjectionType(int type);
    void SetProjectionParams(double lon0, double lat0, double falseNorthing, double falseEasting, double scale,
                             double height);
    // True when there was no map to select in (nothing is selected then).
    bool SelectAt(POINT p);
    bool HasSelection() const;
    void ClearSelection();
    pelagor::gis::CFeatureClass* GetSelectedDataset() const;
    pelagor::gis::CGeoFeature* GetSelectedFeature() const;
    void DrawSelection(DC& dc) const;
    // Opens an enabled, existing file as a new layer; progress in percent to `progress`.
    void OpenShapefile(BackgroundFileItem item, const pelagor::gis::LoadProgressSink& progress);

    pelagor::gis::CGisMap* Map() const { return map_.get(); }

private:
    std::unique_ptr<pelagor::gis::CGisMap> map_;
};
