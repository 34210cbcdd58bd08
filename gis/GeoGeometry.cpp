#include "gis/GeoGeometry.h"

namespace pelagor::gis {

bool CGeoPointList::GetPoint(int i, CGeoPoint& p) const {
    if (!InRange(i)) return false;
    p = CGeoPoint(points_[i].x, points_[i].y);
    return true;
}

bool CGeoPointList::GetPointXY(int i, double& x, double& y) const {
    x = 0.0;
    y = 0.0;
    if (!InRange(i)) return false;
    x = points_[i].x;
    y = points_[i].y;
    return true;
}

void CGeoPointList::SetPointXY(int i, double x, double y) {
    if (InRange(i)) points_[i] = {x, y};
}

int CGeoPointList::AddPointXY(double x, double y) {
    points_.push_back({x, y});
    return static_cast<int>(points_.size()) - 1;
}

void CGeoPointList::RemovePoint(int i) {
    if (InRange(i)) points_.erase(points_.begin() + i);
}

void CGeoMultiPart::SetPartCount(int n) {
    parts_.clear();
    for (int i = 0; i < n; ++i) parts_.push_back(std::make_unique<CGeoPointList>());
}

CGeoPointList* CGeoMultiPart::GetPart(int i) {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return nullptr;
    return parts_[i].get();
}

const CGeoPointList* CGeoMultiPart::GetPart(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return nullptr;
    return parts_[i].get();
}

int CGeoMultiPart::AddPart() {
    parts_.push_back(std::make_unique<CGeoPointList>());
    return static_cast<int>(parts_.size()) - 1;
}

void CGeoMultiPart::RemovePart(int i) {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return;
    pointCount_ -= parts_[i]->GetCount();
    parts_.erase(parts_.begin() + i);
}

void CGeoMultiPart::RecountPoints() {
    int total = 0;
    for (const auto& p : parts_) total += p->GetCount();
    pointCount_ = total;
}

}  // namespace pelagor::gis
