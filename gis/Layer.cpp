/*
 * Implements ownership and forwarding for map layers: the list owns the layers, a layer owns its
 * info and renderer, and the info borrows a dataset. Getters that need a missing info or dataset
 * answer with -1, false, zeros or an empty name, and setters then change nothing. The list marks
 * its current layer by index, not by pointer, so a swap or move can leave a different layer
 * current.
 */
#include "gis/Layer.h"

#include <cstdlib>

#include "gis/Cp936Cut.h"
#include "gis/FeatureClass.h"
#include "gis/FeatureRenderer.h"

namespace pelagor::gis {

namespace {
// The remainder is 0 to 127, so red falls in 100 to 227 and green and blue in 128 to 255, which
// keeps the colours light.
COLORREF RandomPastel() {
    const int r = 100 + std::rand() % 128;
    const int g = 128 + std::rand() % 128;
    const int b = 128 + std::rand() % 128;
    return RGB(r, g, b);
}
}  // namespace

CLayerInfo::CLayerInfo(int id, const std::string& name)
    : fillColor(RandomPastel()), id_(id), name_(Cp936Cut(name, kMaxNameChars)) {}

CLayerInfo::CLayerInfo(int id, const std::string& name, const std::wstring& displayName)
    : CLayerInfo(id, name) {
    displayName_ = displayName;
}

int CLayerInfo::GetShapeType() const { return featureClass_ ? featureClass_->GetShapeType() : -1; }

// An empty name is refused and the old one stays, whereas the constructor accepts an empty name.
bool CLayerInfo::SetName(const std::string& name) {
    if (name.empty()) return false;
    name_ = Cp936Cut(name, kMaxNameChars);
    return true;
}

CMapLayer::CMapLayer() = default;
CMapLayer::CMapLayer(std::unique_ptr<CLayerInfo> info) : info_(std::move(info)) {}
CMapLayer::~CMapLayer() = default;

int CMapLayer::GetShapeType() const { return info_ ? info_->GetShapeType() : -1; }

const std::string& CMapLayer::GetNamePtr() const {
    static const std::string empty;
    return info_ ? info_->GetNamePtr() : empty;
}

void CMapLayer::GetName(std::wstring& out) const {
    if (info_) info_->GetName(out);
    else out.clear();
}

void CMapLayer::SetName(const std::wstring& displayName) {
    if (info_) info_->SetName(displayName);
}

bool CMapLayer::SetName(const std::string& name) { return info_ && info_->SetName(name); }

bool CMapLayer::IsVisible() const { return info_ && info_->IsVisible(); }

void CMapLayer::SetLayerInfo(std::unique_ptr<CLayerInfo> info) {
    // Given the object already held, two unique_ptrs own it. Releasing the parameter stops its
    // destructor from deleting what info_ still points to. Two nulls also end here.
    if (info.get() == info_.get()) {
        (void)info.release();
        return;
    }
    info_ = std::move(info);
}

bool CMapLayer::GetExtent(double& x, double& y, double& width, double& height) const {
    CFeatureClass* fc = info_ ? info_->GetFeatureClass() : nullptr;
    if (!fc) {
        x = y = width = height = 0.0;
        return false;
    }
    fc->GetExtent(x, y, width, height);
    return true;
}

void CMapLayer::SetVisible(bool v) {
    if (info_) info_->SetVisible(v);
}

void CMapLayer::SetRenderer(std::unique_ptr<CFeatureRenderer> r) { renderer_ = std::move(r); }

void CMapLayer::SetExtentFromBounds(double xmin, double ymin, double xmax, double ymax) {
    if (CFeatureClass* fc = info_ ? info_->GetFeatureClass() : nullptr) fc->SetExtentFromBounds(xmin, ymin, xmax, ymax);
}

void CLayerList::Add(std::unique_ptr<CMapLayer> layer) {
    layers_.push_back(std::move(layer));
    // The new layer becomes current: added to a list of three, it gets index 3.
    current_ = static_cast<int>(layers_.size()) - 1;
}

CMapLayer* CLayerList::GetAt(int i) const { return InRange(i) ? layers_[i].get() : nullptr; }

CMapLayer* CLayerList::FindById(int id) const {
    // The first match in list order wins if ids repeat; layers without an info are passed over.
    for (const auto& l : layers_)
        if (l->GetLayerInfo() && l->GetLayerInfo()->GetId() == id) return l.get();
    return nullptr;
}

void CLayerList::GetCurrentName(std::wstring& out) const {
    if (CMapLayer* l = GetCurrent()) l->GetName(out);
    else out.clear();
}

void CLayerList::SetCurrentName(const std::wstring& name) {
    if (CMapLayer* l = GetCurrent()) l->SetName(name);
}

bool CLayerList::SetCurrentNameText(const std::string& name) {
    CMapLayer* l = GetCurrent();
    return l && l->SetName(name);
}

void CLayerList::Swap(int i, int j) {
    if (InRange(i) && InRange(j)) std::swap(layers_[i], layers_[j]);
}

// On an empty list the last index is -1, which Swap rejects.
void CLayerList::SwapWithLast(int i) { Swap(i, GetCount() - 1); }

void CLayerList::MoveToFront(int i) {
    if (!InRange(i) || i == 0) return;
    auto layer = std::move(layers_[i]);
    // The slot is already null after the move, so erasing it frees no layer. Moving index 2 of A B
    // C D gives C A B D.
    layers_.erase(layers_.begin() + i);
    layers_.insert(layers_.begin(), std::move(layer));
}

void CLayerList::MoveLayerToFront(const CMapLayer* layer) {
    // Index 0 needs no move. After a move the layer sits at 0, so running on finds no second
    // match.
    for (int i = 1; i < GetCount(); ++i)
        if (layers_[i].get() == layer) MoveToFront(i);
}

void CLayerList::Remove(int i) {
    if (!InRange(i)) return;
    layers_.erase(layers_.begin() + i);
    // The index returns to 0 whichever layer was removed; on a list now empty, GetCurrent then
    // gives null.
    current_ = 0;
}

void CLayerList::Clear() {
    layers_.clear();
    current_ = 0;
}

}  // namespace pelagor::gis
