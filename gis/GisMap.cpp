/*
 * Holds the map's state and does the work on it: view arithmetic, loading and projecting layers,
 * adding features, export, drawing and hit testing. A shapefile goes through the reader into a
 * dataset, is wrapped in a layer, has its points converted for display where that applies, and
 * only then joins the layer list. Drawing and hit tests convert between world and screen through
 * the shared origin, scale, client rectangle and rotation; that rectangle is empty until SetView
 * is called. The selection is a pair of plain pointers into a dataset, so it has to be cleared
 * before the datasets are dropped.
 */
#include "gis/GisMap.h"

#include <algorithm>
#include <cmath>

#include "gis/FeatureRenderer.h"
#include "gis/LabelRenderer.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/gdi/DC.h"

namespace pelagor::gis {

namespace {

double DegToRad(double deg) { return deg * 3.14159265358 / 180.0; }

// The device's local date, which may differ from the host's.
DbfDate Today() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay};
}

// Overwrites the points in place, x going in as latitude and y as longitude. The originals are
// lost, so a second run would project the results again.
void ProjectPoints(std::vector<GeoXY>& pts, const CMapCoordSys& cs) {
    for (auto& p : pts) {
        const ProjectedXY r = cs.Project(p.x, p.y);
        p = {r.first, r.second};
    }
}

}  // namespace

double GreatCircleDistance(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = DegToRad(lat1), p2 = DegToRad(lat2);
    const double l1 = DegToRad(lon1), l2 = DegToRad(lon2);
    // Two points one degree of latitude apart on the same meridian give a = sin(0.0087266)^2,
    // about 0.0000762; the return line then yields 2 * 0.0087266 * 6378.245, about 111.32 km.
    const double a = std::pow(std::sin((p1 - p2) / 2), 2.0) +
                     std::cos(p1) * std::cos(p2) * std::pow(std::sin((l1 - l2) / 2), 2.0);
    return 2 * std::asin(std::sqrt(a)) * 6378.245;
}

CGisMap::CGisMap()
    : layers_(std::make_unique<CLayerList>()),
      registry_(std::make_unique<CFeatureClassRegistry>()),
      labels_(std::make_unique<CLabelRenderer>()) {}

CGisMap::~CGisMap() {
    // Layers point into the registry: drop them first.
    layers_.reset();
    // The reader was built with a plain pointer to the registry, so it goes before the registry
    // does.
    reader_.reset();
    registry_.reset();
    labels_.reset();
}

void CGisMap::SetView(double originX, double originY, double scale, const RECT& clientRect) {
    // Written as a negation so that NaN is refused too. A refused call keeps the whole previous
    // view, origin and rectangle included, because the conversions multiply and divide by this
    // scale.
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    originX_ = originX;
    originY_ = originY;
    scale_ = scale;
    clientRect_ = clientRect;
}

void CGisMap::SetRotation(bool use, double degrees, double centreX, double centreY) {
    // One non-finite argument turns rotation off, which keeps NaN out of every later conversion.
    // The centre is stored regardless, but it is read only while rotate_ is set.
    rotate_ = use && std::isfinite(degrees) && std::isfinite(centreX) && std::isfinite(centreY);
    const double a = rotate_ ? degrees * 3.14159265358979323846 / 180.0 : 0.0;
    rotateCos_ = std::cos(a);
    rotateSin_ = std::sin(a);
    rotateX_ = centreX;
    rotateY_ = centreY;
}

// Takes a column in x and a row in y and gives back northing in x and easting in y. With origin
// (1000, 2000), scale 2, left 0 and bottom 320, the pixel (10, 300) becomes (1000 + 20 * 2, 2000 +
// 10 * 2) = (1040, 2020). The turn is the exact inverse of the one in WorldToScreen, so a sign
// changed in one must be changed in the other.
void CGisMap::ScreenToWorld(double& x, double& y) const {
    // Both inputs are copied because x is overwritten before the old column is needed for y.
    const double sx = x, sy = y;
    x = originX_ + (clientRect_.bottom - sy) * scale_;
    y = originY_ + (sx - clientRect_.left) * scale_;
    if (rotate_) {
        const double dx = x - rotateX_, dy = y - rotateY_;
        x = rotateX_ + dx * rotateCos_ + dy * rotateSin_;
        y = rotateY_ + dy * rotateCos_ - dx * rotateSin_;
    }
}

void CGisMap::GetClientRect(int& left, int& top, int& width, int& height) const {
    left = clientRect_.left;
    top = clientRect_.top;
    width = GetClientWidth();
    height = GetClientHeight();
}

GeoBox CGisMap::ViewBox() const {
    const double l = clientRect_.left, t = clientRect_.top;
    const double r = l + GetClientWidth(), b = t + GetClientHeight();
    const double corners[4][2] = {{l, t}, {l, b}, {r, t}, {r, b}};
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // Under rotation any corner can be the extreme one, so all four are converted. The result
    // encloses the turned rectangle and is larger than what is seen: a 100 by 100 view at scale 1
    // turned by 45 degrees gives a box of about 141 by 141.
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        ScreenToWorld(x, y);
        if (i == 0 || x < xmin) xmin = x;
        if (i == 0 || x > xmax) xmax = x;
        if (i == 0 || y < ymin) ymin = y;
        if (i == 0 || y > ymax) ymax = y;
    }
    return {xmin, ymin, xmax - xmin, ymax - ymin};
}

bool CGisMap::GetFullExtent(double& xmin, double& xmax, double& ymin, double& ymax) const {
    bool any = false;
    for (int i = 0; i < layers_->GetCount(); ++i) {
        double x, y, w, h;
        // A layer whose extent has no width or no height, such as one holding a single point, does
        // not count. If no layer counts, the function returns false and leaves the four outputs
        // unwritten.
        if (!layers_->GetAt(i)->GetExtent(x, y, w, h) || w == 0 || h == 0) continue;
        if (!any) {
            xmin = x;
            xmax = x + w;
            ymin = y;
            ymax = y + h;
            any = true;
        } else {
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x + w);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y + h);
        }
    }
    return any;
}

// Converts two pixels of the top row, one inch apart, and divides their distance by the pixels
// between them, so the figure is an average over that inch.
double CGisMap::GetDisplayScale(int pixelsPerInch) const {
    double x0 = 0, y0 = 0, x1 = pixelsPerInch, y1 = 0;
    ScreenToWorld(x0, y0);
    ScreenToWorld(x1, y1);
    return GreatCircleDistance(x0, y0, x1, y1) / pixelsPerInch;
}

double CGisMap::GetDisplayScale(const DC& dc) const { return GetDisplayScale(dc.GetDeviceCaps(LOGPIXELSX)); }

void CGisMap::FillBackground(DC& dc, int x, int y, int width, int height) const {
    const HBRUSH brush = CreateSolidBrush(backgroundColor_);
    // FillRect leaves out the right and bottom edges, so these sums cover exactly width by height
    // pixels.
    RECT r{x, y, x + width, y + height};
    dc.FillRect(&r, brush);
    DeleteObject(brush);
}

void CGisMap::DrawLayers(DC& dc) {
    dc.SetBkMode(TRANSPARENT);
    // The label renderer computes the same figure for its own tests, so the two must change
    // together. Both limits below are strict: at 0.1 km per pixel s is 7, and a layer whose
    // minScale is 7 is not drawn.
    const double s = 70 * GetDisplayScale(dc);
    for (int i = 0; i < layers_->GetCount(); ++i) {
        CMapLayer* layer = layers_->GetAt(i);
        CLayerInfo* info = layer->GetLayerInfo();
        if (!info || !info->IsVisible() || !(info->minScale < s && s < info->maxScale)) continue;
        if (CFeatureRenderer* r = layer->GetRenderer()) r->Draw(dc, *this);
    }
    // Labels come after all layers so that no layer paints over them.
    labels_->Draw(dc, *this);
}

void CGisMap::DrawSelection(DC* dc) const {
    if (!dc || !HasSelection()) return;
    const HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    const HGDIOBJ oldBrush = dc->SelectObject(brush);
    const HGDIOBJ oldPen = dc->SelectObject(pen);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    DrawFeatureGeometry(*dc, *this, *selectedFeature_, selectedClass_->GetShapeType(), true);
    dc->SetBkMode(oldMode);
    // The old pen and brush go back first, because GDI objects must not be deleted while they are
    // selected into a device context.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void CGisMap::OpenShapefileLayer(std::wstring path, const LoadProgressSink& progress) {
    reader_ = std::make_unique<CShapefileReader>(path, registry_.get());
    CFeatureClass* ds = reader_->Import(progress);
    // A failed import leaves the layer list as it was, though the previous reader has already been
    // replaced.
    if (!ds) return;
    auto info = std::make_unique<CLayerInfo>(layers_->GetCount() + 1, ds->GetName(), path);
    info->SetFeatureClass(ds);
    auto layer = std::make_unique<CMapLayer>(std::move(info));
    // The renderer keeps working with this plain pointer after the move below, since moving the
    // unique_ptr does not move the layer itself.
    layer->SetRenderer(std::make_unique<CFeatureRenderer>(layer.get()));
    ProjectLayerForDisplay(layer.get());
    layers_->Add(std::move(layer));
}

// Produces a dataset only. Nothing is added to the layer list, so it is not drawn until the caller
// puts it in a layer.
CFeatureClass* CGisMap::CreateLayer(const std::wstring& path, int shapeType) {
    reader_ = std::make_unique<CShapefileReader>(registry_.get());
    return reader_->CreateDataset(path, shapeType);
}

CGeoFeature* CGisMap::NewFeatureOnCurrentLayer(int shapeType, CFeatureClass*& dataset) {
    CMapLayer* layer = layers_->GetCurrent();
    dataset = layer && layer->GetLayerInfo() ? layer->GetLayerInfo()->GetFeatureClass() : nullptr;
    if (!dataset) return nullptr;
    CGeoFeature* last = dataset->LastFeature();
    // Ids continue from the last feature: after 41 comes 42, and an empty dataset starts at 1.
    const int id = last ? last->GetId() + 1 : 1;
    auto f = std::make_unique<CGeoFeature>(id, shapeType, dataset->GetFieldTable());
    // Taken before the move, which hands ownership to the dataset and leaves f empty. Callers get
    // a pointer they may fill in but must not delete.
    CGeoFeature* raw = f.get();
    if (!dataset->AddFeature(std::move(f))) return nullptr;
    return raw;
}

void CGisMap::FillAttributeValues(CGeoFeature& f, const std::vector<std::wstring>& values) {
    const CFieldTable* table = f.GetFieldTable();
    if (!table) return;
    // Values are matched to fields by position, and the shorter list ends the loop: with three
    // fields and two values the third field keeps what it had.
    for (int i = 0; i < table->GetCount() && static_cast<size_t>(i) < values.size(); ++i) {
        CFieldValue* v = f.GetValue(i);
        if (!v) break;
        const std::string mb = WideToMb(values[i]);
        switch (table->GetAt(i)->GetType()) {
            case kFieldInt: v->SetInt(AtoI(mb.c_str())); break;
            case kFieldFloat: v->SetDouble(AtoF(mb.c_str())); break;
            case kFieldString: v->SetText(mb); break;
            default: break;
        }
    }
}

bool CGisMap::AddPointFeatures(CGeoPoint point, const std::vector<std::wstring>& values) {
    CFeatureClass* ds = nullptr;
    CGeoFeature* f = NewFeatureOnCurrentLayer(kShapePoint, ds);
    if (!f) return true;
    f->SetGeometry(std::make_unique<CGeoPoint>(point.GetX(), point.GetY()));
    // The box has no size and sits on the point itself; the label renderer relies on this when it
    // anchors a point's label at the box origin.
    f->SetBox(point.GetX(), point.GetY(), 0, 0);
    ds->ExtendExtent(f->Box());
    FillAttributeValues(*f, values);
    return true;
}

bool CGisMap::AddLineFeatures(const std::vector<GeoXY>& points, const std::vector<std::wstring>& values) {
    // Checked before a feature is made, since NewFeatureOnCurrentLayer already stores it in the
    // dataset and a later refusal would leave it there without geometry.
    if (points.empty()) return false;
    CFeatureClass* ds = nullptr;
    CGeoFeature* f = NewFeatureOnCurrentLayer(kShapePolyline, ds);
    if (!f) return false;
    auto line = std::make_unique<CGeoPolyline>();
    line->AddPart();
    // The points are taken as world coordinates and are not projected here. They are written
    // straight into the part, so the total is set separately on the next line.
    line->GetPart(0)->Points() = points;
    line->SetPointCount(static_cast<int>(points.size()));
    f->SetGeometry(std::move(line));
    // The box is worked out from the geometry and the dataset's extent from the box, so these
    // three steps cannot be reordered.
    f->ComputeBox();
    ds->ExtendExtent(f->Box());
    FillAttributeValues(*f, values);
    return true;
}

bool CGisMap::AddPolygonFeatures(const std::vector<GeoXY>& points, const std::vector<std::wstring>& values) {
    if (points.size() < 3) return false;
    CFeatureClass* ds = nullptr;
    CGeoFeature* f = NewFeatureOnCurrentLayer(kShapePolygon, ds);
    if (!f) return false;
    auto poly = std::make_unique<CGeoPolygon>();
    poly->AddPart();
    auto& ring = poly->GetPart(0)->Points();
    ring = points;
    // Closes the ring by repeating the first point: four corners are stored as five points, and
    // the count below includes the repeat. Callers pass the ring open, as a closed one would get
    // its first point yet again.
    ring.push_back(points.front());
    poly->SetPointCount(static_cast<int>(ring.size()));
    f->SetGeometry(std::move(poly));
    f->ComputeBox();
    ds->ExtendExtent(f->Box());
    FillAttributeValues(*f, values);
    return true;
}

int CGisMap::ExportLayerToShapefile(const std::wstring& path, int layerIndex) {
    CMapLayer* layer = layers_->GetAt(layerIndex);
    CFeatureClass* ds = layer && layer->GetLayerInfo() ? layer->GetLayerInfo()->GetFeatureClass() : nullptr;
    if (!ds) return 0;
    GeoBox extent;
    layer->GetExtent(extent.x, extent.y, extent.width, extent.height);
    ShapefileSetBytes bytes;
    // The whole set is built in memory first, so a failed build never reaches the writing step.
    if (!BuildShapefileSet(*ds, extent, Today(), bytes)) return 0;
    if (!WriteShapefileSet(path, bytes)) return 0;
    if (!bytes.hasPrj) {
        // The answer leads nowhere yet: the set is written without a .prj either way.
        MessageBoxW(0,
                    L"\u6B64\u6570\u636E\u6CA1\u6709\u5750\u6807\u7CFB\u7EDF,\u5C06\u65E0\u6CD5\u8FDB\u884C\u5750"
                    L"\u6807\u7CFB\u8F6C\u6362\uFF01\u8BF7\u95EE\u662F\u5426\u8981\u6DFB\u52A0\u5750\u6807\u7CFB"
                    L"\u7EDF\uFF1F",
                    L"Question", MB_YESNO | MB_ICONQUESTION);
    }
    return 1;
}

// Rewrites the dataset's own coordinates, not a copy made for drawing. Call it once for each
// dataset: its geographic definition is not changed here, so a second call would project the
// projected points again.
void CGisMap::ProjectLayerForDisplay(CMapLayer* layer) {
    if (!layer || !layer->GetLayerInfo()) return;
    CFeatureClass* ds = layer->GetLayerInfo()->GetFeatureClass();
    if (!ds || ds->HasProjectedCS()) return;
    double x, y, w, h;
    // Read before the points change, because the degree test and the case of an empty dataset both
    // need the original extent.
    ds->GetExtent(x, y, w, h);
    if (!ds->HasGeographicCS()) {
        // Without a definition only data that can be degrees is taken as degrees.
        const bool plausible = std::fabs(x) <= 90 && std::fabs(x + w) <= 90 && std::fabs(y) <= 180 &&
                               std::fabs(y + h) <= 180;
        // An extent of x 30 to 40 and y 110 to 120 passes; one starting at x 500000 does not, and
        // the layer keeps its coordinates as they are.
        if (!plausible) return;
    }
    const int code = ds->GetShapeType();
    for (const auto& [id, f] : ds->Features()) {
        CGeoGeometry* g = f->GetGeometry();
        if (!g) continue;
        if (code == kGeoPoint) {
            if (auto* p = dynamic_cast<CGeoPoint*>(g)) {
                const ProjectedXY r = coordSys_.Project(p->GetX(), p->GetY());
                p->SetX(r.first);
                p->SetY(r.second);
                f->SetBox(r.first, r.second, 0, 0);
            }
        } else if (code == kGeoPointList) {
            if (auto* l = dynamic_cast<CGeoPointList*>(g)) ProjectPoints(l->Points(), coordSys_);
            f->ComputeBox();
        } else if (code == kGeoPolyline || code == kGeoPolygon) {
            if (auto* m = dynamic_cast<CGeoMultiPart*>(g))
                for (int i = 0; i < m->GetPartCount(); ++i) ProjectPoints(m->GetPart(i)->Points(), coordSys_);
            f->ComputeBox();
        }
    }
    // Without features there is nothing to recompute an extent from, so the stored one is
    // projected instead. A projected rectangle need not stay a rectangle, hence the minimum and
    // maximum over its four corners.
    if (ds->GetFeatureCount() == 0) {
        const double cx[2] = {x, x + w}, cy[2] = {y, y + h};
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        bool first = true;
        for (double a : cx)
            for (double b : cy) {
                const ProjectedXY r = coordSys_.Project(a, b);
                if (first || r.first < xmin) xmin = r.first;
                if (first || r.first > xmax) xmax = r.first;
                if (first || r.second < ymin) ymin = r.second;
                if (first || r.second > ymax) ymax = r.second;
                first = false;
            }
        ds->SetExtentFromBounds(xmin, ymin, xmax, ymax);
    } else {
        // The stored extent is still in the old coordinates, so it is made anew once the features
        // have moved.
        ds->RecomputeExtent();
    }
}

// Like the projection parameters, this affects only layers projected afterwards; points already
// converted stay as they are.
void CGisMap::SetDisplayEllipsoid(std::wstring name, double semiMajorAxis, double inverseFlattening) {
    coordSys_.SetEllipsoid(name, semiMajorAxis, inverseFlattening);
}

void CGisMap::SetDisplayProjectionParams(double lon0, double lat0, double offset1, double offset2, double k0,
                                         double planeHeight) {
    coordSys_.SetParams(lon0, lat0, offset1, offset2, k0, planeHeight);
}

bool CGisMap::SelectInRect(int x, int y) {
    // Cleared first, so a tap that hits nothing removes the old selection and returns false.
    ClearSelection();
    if (layers_->GetCount() == 0) return false;
    const GeoBox view = ViewBox();
    // A probe of 6 pixels centred on the tap.
    double px = x - 3, py = y + 3;
    ScreenToWorld(px, py);
    const double size = 6 * scale_;
    std::vector<CGeoFeature*> near;
    for (int i = 0; i < layers_->GetCount(); ++i) {
        CMapLayer* layer = layers_->GetAt(i);
        CLayerInfo* info = layer->GetLayerInfo();
        CFeatureClass* ds = info ? info->GetFeatureClass() : nullptr;
        if (!ds || !info->IsVisible()) continue;
        ds->FeaturesNear(view, near);
        for (CGeoFeature* f : near) {
            if (!FeatureInView(f->Box(), view, true)) continue;  // the 1e-8 test for every kind
            if (f->IntersectsRect(px, py, size, size)) {
                selectedClass_ = ds;
                selectedFeature_ = f;
                // Leaves only the inner loop, so a later layer replaces an earlier hit. Layers are
                // drawn in the same order, so the topmost hit wins: with hits in layers 0 and 2,
                // the one in 2 is selected.
                break;
            }
        }
    }
    return HasSelection();
}

void CGisMap::ClearSelection() {
    selectedClass_ = nullptr;
    selectedFeature_ = nullptr;
}

// Rotation and the display coordinate system are kept.
void CGisMap::ResetViewState() {
    backgroundColor_ = RGB(255, 255, 255);
    originX_ = originY_ = 0.0;
    scale_ = 1.0;
    clientRect_ = RECT{};
}

// Follows the destructor's order, with the selection cleared first. Pointers obtained earlier from
// the layer list, registry or label renderer getters are invalid afterwards.
void CGisMap::Reset() {
    ClearSelection();
    layers_ = std::make_unique<CLayerList>();
    reader_.reset();
    registry_ = std::make_unique<CFeatureClassRegistry>();
    labels_ = std::make_unique<CLabelRenderer>();
    ResetViewState();
}

}  // namespace pelagor::gis
