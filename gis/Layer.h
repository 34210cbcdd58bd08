/*
 * Splits a layer into a property record, a polymorphic wrapper that owns it, and a list that owns
 * the wrappers. Pointers from the getters are borrowed: replacing the info or renderer, removing a
 * layer or clearing the list ends the life of what they point to. The dataset is held by plain
 * pointer and not deleted here, so it must outlive its use through the layer.
 */
#pragma once
// Layers show datasets; the layer list keeps them in drawing order.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace pelagor::gis {

// Forward declarations are enough because CMapLayer's constructors, destructor and SetRenderer are
// defined in the .cpp, which includes the full renderer type that unique_ptr needs for deletion.
class CFeatureClass;
class CFeatureRenderer;

// Holds two separate names. The string type picks the SetName overload: a narrow string replaces
// name_ and is cut to the limit, while a wide one replaces displayName_ uncut and may be empty.
class CLayerInfo {
public:
    static constexpr size_t kMaxNameChars = 250;
    CLayerInfo(int id, const std::string& name);
    CLayerInfo(int id, const std::string& name, const std::wstring& displayName);

    int GetId() const { return id_; }
    const std::string& GetNamePtr() const { return name_; }
    int GetShapeType() const;
    void GetName(std::wstring& out) const { out = displayName_; }
    void SetName(const std::wstring& displayName) { displayName_ = displayName; }
    bool SetName(const std::string& name);
    bool IsVisible() const { return visible != 0; }
    void SetVisible(bool v) { visible = v ? 1 : 0; }
    double GetMinScale() const { return minScale; }
    void SetMinScale(double s) { minScale = s; }
    double GetMaxScale() const { return maxScale; }
    void SetMaxScale(double s) { maxScale = s; }
    CFeatureClass* GetFeatureClass() const { return featureClass_; }
    void SetFeatureClass(CFeatureClass* fc) { featureClass_ = fc; }

    // Drawing and labelling properties, read by the renderers.
    COLORREF fillColor;
    COLORREF lineColor = 0xC0C0C0;
    COLORREF color3 = 0x00FF00;
    // COLORREF stores its bytes as 0x00BBGGRR, so this value is red, not blue.
    COLORREF color4 = 0x0000FF;
    int lineWidth = 1;
    int lineStyle = 0;
    int style3 = 0;
    int fontSize = 90;  // tenths of a point
    std::wstring fontName = L"\u5B8B\u4F53";
    int labelFieldIndex = -1;
    int showLabels = 1;
    double labelMaxScale = 100000.0;
    double labelMinScale = 0.00001;
    int allowLabelOverlap = 0;
    // Any nonzero value counts as visible; SetVisible stores just 0 or 1.
    int visible = 1;
    double minScale = 0.00001;
    double maxScale = 100000.0;

private:
    int id_;
    std::string name_;
    // Borrowed, and null until SetFeatureClass is called; until then GetShapeType gives -1.
    CFeatureClass* featureClass_ = nullptr;
    std::wstring displayName_;
};

// The virtual calls can be replaced by derived layers. SetVisible and SetExtentFromBounds work on
// info_ directly, so overriding GetLayerInfo does not redirect them.
class CMapLayer {
public:
    CMapLayer();
    explicit CMapLayer(std::unique_ptr<CLayerInfo> info);
    virtual ~CMapLayer();

    virtual int GetShapeType() const;
    virtual const std::string& GetNamePtr() const;
    virtual void GetName(std::wstring& out) const;
    virtual void SetName(const std::wstring& displayName);
    virtual bool SetName(const std::string& name);
    virtual bool IsVisible() const;
    virtual CLayerInfo* GetLayerInfo() const { return info_.get(); }
    // Takes ownership; the previous info is freed unless it is the same object.
    virtual void SetLayerInfo(std::unique_ptr<CLayerInfo> info);
    virtual CFeatureRenderer* GetRenderer() const { return renderer_.get(); }
    // The dataset's extent; false (outputs zero) without a dataset.
    virtual bool GetExtent(double& x, double& y, double& width, double& height) const;

    void SetVisible(bool v);
    void SetRenderer(std::unique_ptr<CFeatureRenderer> r);
    // Takes two corners, while GetExtent gives an origin and a size. Without a dataset the call
    // does nothing.
    void SetExtentFromBounds(double xmin, double ymin, double xmax, double ymax);

private:
    std::unique_ptr<CLayerInfo> info_;
    std::unique_ptr<CFeatureRenderer> renderer_;
};

class CLayerList {
public:
    void Add(std::unique_ptr<CMapLayer> layer);
    CMapLayer* GetAt(int i) const;
    int GetCount() const { return static_cast<int>(layers_.size()); }
    int GetCurrentIndex() const { return current_; }
    CMapLayer* GetCurrent() const { return GetAt(current_); }
    // The index is stored unchecked. GetCurrent goes through GetAt, which turns an index out of
    // range into null.
    void SetCurrent(int i) { current_ = i; }
    CMapLayer* FindById(int id) const;
    void GetCurrentName(std::wstring& out) const;
    void SetCurrentName(const std::wstring& name);
    bool SetCurrentNameText(const std::string& name);
    void Swap(int i, int j);
    void SwapWithLast(int i);
    void MoveToFront(int i);
    void MoveLayerToFront(const CMapLayer* layer);
    void Remove(int i);
    void Clear();

private:
    bool InRange(int i) const { return i >= 0 && static_cast<size_t>(i) < layers_.size(); }
    std::vector<std::unique_ptr<CMapLayer>> layers_;
    int current_ = 0;
};

}  // namespace pelagor::gis
