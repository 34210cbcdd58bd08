#pragma once
// The vector engine's single entry object: layers, datasets, the reader,
// labels, the display coordinate system, the view and the selection.
// World points are (X, Y) with X the northing (screen up) and Y the easting
// (screen right).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gis/FeatureClass.h"
#include "gis/Layer.h"
#include "gis/MapCoordSys.h"
#include "gis/ShapefileReader.h"
#include "platform/base/WinTypes.h"

namespace pelagor::gis {

class CLabelRenderer;
}  // namespace pelagor::gis

class DC;

namespace pelagor::gis {

// Haversine distance in km on a sphere of radius 6378.245 km; degrees in.
double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2);

class CGisMap {
public:
    CGisMap();
    ~CGisMap();
    CGisMap(const CGisMap&) = delete;
    CGisMap& operator=(const CGisMap&) = delete;

    // View. A scale that is not a positive finite number is ignored.
    void SetView(double originX, double originY, double scale, const RECT& clientRect);
    // The view turned by degrees about a world point (as the map's view transform does); off when use is false.
    void SetRotation(bool use, double degrees, double centreX, double centreY);
    void ScreenToWorld(double& x, double& y) const;
    // Inline: the renderers call it for every vertex they draw.
    void WorldToScreen(double& x, double& y) const {
        double wx = x, wy = y;
        if (rotate_) {
            const double dx = wx - rotateX_, dy = wy - rotateY_;
            wx = rotateX_ + dx * rotateCos_ - dy * rotateSin_;
            wy = rotateY_ + dy * rotateCos_ + dx * rotateSin_;
        }
        x = std::trunc(clientRect_.left + (wy - originY_) / scale_ + 0.5);
        y = std::trunc(clientRect_.bottom - (wx - originX_) / scale_ + 0.5);
    }
    void GetClientRect(int& left, int& top, int& width, int& height) const;
    int GetClientWidth() const { return clientRect_.right - clientRect_.left; }
    int GetClientHeight() const { return clientRect_.bottom - clientRect_.top; }
    double GetScale() const { return scale_; }
    double GetOriginX() const { return originX_; }
    double GetOriginY() const { return originY_; }
    // World box of the client rectangle.
    GeoBox ViewBox() const;

    CLayerList* GetLayerList() { return layers_.get(); }
    const CLayerList* GetLayerList() const { return layers_.get(); }
    CFeatureClassRegistry* GetRegistry() { return registry_.get(); }
    CLabelRenderer* GetLabelRenderer() { return labels_.get(); }
    bool GetFullExtent(double& xmin, double& xmax, double& ymin, double& ymax) const;
    // Kilometres per pixel, with the view's coordinates taken as degrees.
    double GetDisplayScale(int pixelsPerInch) const;

    double GetDisplayScale(const DC& dc) const;

    void SetBackgroundColor(COLORREF c) { backgroundColor_ = c; }
    COLORREF GetBackgroundColor() const { return backgroundColor_; }
    void FillBackground(DC& dc, int x, int y, int width, int height) const;

    // Drawing: every layer visible at the current scale, bottom first, then
    // the labels; the selection on top.
    void DrawLayers(DC& dc);
    void DrawSelection(DC* dc) const;

    // Layers and features.
    void OpenShapefileLayer(std::wstring path, const LoadProgressSink& progress);
    CFeatureClass* CreateLayer(const std::wstring& path, int shapeType);
    bool AddPointFeatures(CGeoPoint point, const std::vector<std::wstring>& values);
    bool AddLineFeatures(const std::vector<GeoXY>& points, const std::vector<std::wstring>& values);
    bool AddPolygonFeatures(const std::vector<GeoXY>& points, const std::vector<std::wstring>& values);
    int ExportLayerToShapefile(const std::wstring& path, int layerIndex);
    void ProjectLayerForDisplay(CMapLayer* layer);

    // Display coordinate system.
    void SetDisplayEllipsoid(std::wstring name, double semiMajorAxis, double inverseFlattening);
    void SetDisplayProjectionType(int type) { coordSys_.SetType(type); }
    void SetDisplayProjectionParams(double lon0, double lat0, double offset1, double offset2, double k0,
                                    double planeHeight);
    const CMapCoordSys& GetDisplayCoordSys() const { return coordSys_; }

    // Selection.
    bool SelectInRect(int x, int y);
    bool HasSelection() const { return selectedClass_ && selectedFeature_; }
    void ClearSelection();
    CFeatureClass* GetSelectedFeatureClass() const { return selectedClass_; }
    CGeoFeature* GetSelectedFeature() const { return selectedFeature_; }

    void Reset();

private:
    void ResetViewState();
    CGeoFeature* NewFeatureOnCurrentLayer(int shapeType, CFeatureClass*& dataset);
    void FillAttributeValues(CGeoFeature& f, const std::vector<std::wstring>& values);

    std::unique_ptr<CLayerList> layers_;
    COLORREF backgroundColor_ = RGB(255, 255, 255);
    std::unique_ptr<CShapefileReader> reader_;
    std::unique_ptr<CFeatureClassRegistry> registry_;
    std::unique_ptr<CLabelRenderer> labels_;
    double originX_ = 0.0, originY_ = 0.0, scale_ = 1.0;
    bool rotate_ = false;
    double rotateCos_ = 1.0, rotateSin_ = 0.0, rotateX_ = 0.0, rotateY_ = 0.0;
    RECT clientRect_{};
    CMapCoordSys coordSys_;
    CFeatureClass* selectedClass_ = nullptr;
    CGeoFeature* selectedFeature_ = nullptr;
};

}  // namespace pelagor::gis
