// One collected element of a data file (a point, a line or a surface) with its
// attributes and vertices, and the buffer of epochs averaged into one vertex.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "datastore/ShortText.h"
#include "datastore/VertexList.h"
#include "platform/base/WinTypes.h"
#include "receiver/SolutionRecord.h"
#include "shell/settings/ParameterSet.h"

class CGraph;  // the map display through which a feature draws itself
class DC;

// A vertex as the display last placed it on the screen.
struct VertexLabel {
    int32_t x = 0, y = 0;
};

// The screen places of a feature's vertices: a point's one place is held inside
// the list, more go to one block of their own. Sixteen bytes, where a vector
// was 24 and a block of its own for every point drawn.
class LabelList {
public:
    LabelList() : one_() {}
    LabelList(const LabelList& other) : LabelList() { *this = other; }
    LabelList& operator=(const LabelList& other)
    {
        if (this != &other) {
            resize(other.size_);
            if (size_) std::memcpy(data(), other.data(), size_ * sizeof(VertexLabel));
        }
        return *this;
    }
    LabelList(LabelList&& other) noexcept : LabelList() { Take(other); }
    LabelList& operator=(LabelList&& other) noexcept
    {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~LabelList() { Release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    VertexLabel* data() { return capacity_ > 1 ? many_ : &one_; }
    const VertexLabel* data() const { return capacity_ > 1 ? many_ : &one_; }
    VertexLabel& operator[](size_t i) { return data()[i]; }
    const VertexLabel& operator[](size_t i) const { return data()[i]; }
    VertexLabel* begin() { return data(); }
    VertexLabel* end() { return data() + size_; }
    const VertexLabel* begin() const { return data(); }
    const VertexLabel* end() const { return data() + size_; }
    void clear() { size_ = 0; }
    void reserve(size_t n)
    {
        if (n <= capacity_) return;
        auto* block = static_cast<VertexLabel*>(std::malloc(n * sizeof(VertexLabel)));
        if (!block) throw std::bad_alloc();
        if (size_) std::memcpy(block, data(), size_ * sizeof(VertexLabel));
        if (capacity_ > 1) std::free(many_);
        many_ = block;
        capacity_ = static_cast<uint32_t>(n);
    }
    // New places are (0, 0).
    void resize(size_t n)
    {
        reserve(n);
        for (size_t i = size_; i < n; ++i) data()[i] = VertexLabel();
        size_ = static_cast<uint32_t>(n);
    }

private:
    void Take(LabelList& other)
    {
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
        other.size_ = 0;
        other.capacity_ = 1;
    }
    void Release()
    {
        if (capacity_ > 1) std::free(many_);
        size_ = 0;
        capacity_ = 1;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = 1;
    union {
        VertexLabel one_;
        VertexLabel* many_;
    };
};
static_assert(sizeof(LabelList) == 16);

// The vertex's position within its feature. The receiver leaves one word of the
// record to the data store; the point index lives there.
inline int32_t PointIndexOf(const SolutionRecord& r) { return r.wordE; }
inline void SetPointIndex(SolutionRecord& r, int32_t index) { r.wordE = index; }

enum FeatureForm : int32_t { kFormPoint = 0, kFormLine = 1, kFormSurface = 2 };

// A feature's extended properties: most features have none, and an empty list
// is one null pointer (eight bytes, where a vector is 24). Read as the list of
// texts it holds.
class PropertyList {
public:
    using value_type = std::wstring;
    using const_iterator = std::vector<std::wstring>::const_iterator;
    using iterator = const_iterator;

    PropertyList() = default;
    PropertyList(std::initializer_list<std::wstring> values) { Set(std::vector<std::wstring>(values)); }
    PropertyList(const std::vector<std::wstring>& values) { Set(std::vector<std::wstring>(values)); }  // NOLINT: used as the list
    PropertyList(std::vector<std::wstring>&& values) { Set(std::move(values)); }  // NOLINT: used as the list
    PropertyList(const PropertyList& other) { Set(std::vector<std::wstring>(other.List())); }
    PropertyList(PropertyList&&) noexcept = default;
    PropertyList& operator=(const PropertyList& other)
    {
        if (this != &other) Set(std::vector<std::wstring>(other.List()));
        return *this;
    }
    PropertyList& operator=(PropertyList&&) noexcept = default;

    const std::vector<std::wstring>& List() const { return list_ ? *list_ : Empty(); }
    operator const std::vector<std::wstring>&() const { return List(); }  // NOLINT: read as the list
    const_iterator begin() const { return List().begin(); }
    const_iterator end() const { return List().end(); }
    size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::wstring& operator[](size_t i) const { return (*list_)[i]; }
    const std::wstring& front() const { return list_->front(); }
    const std::wstring& back() const { return list_->back(); }
    void clear() { list_.reset(); }
    template <class... Args>
    std::wstring& emplace_back(Args&&... args)
    {
        return Own().emplace_back(std::forward<Args>(args)...);
    }
    void push_back(const std::wstring& value) { Own().push_back(value); }
    void assign(size_t count, const std::wstring& value) { Set(std::vector<std::wstring>(count, value)); }

    bool operator==(const PropertyList& other) const { return List() == other.List(); }
    friend bool operator==(const PropertyList& a, const std::vector<std::wstring>& b) { return a.List() == b; }

private:
    void Set(std::vector<std::wstring>&& values)
    {
        list_ = values.empty() ? nullptr : std::make_unique<std::vector<std::wstring>>(std::move(values));
    }
    static const std::vector<std::wstring>& Empty()
    {
        static const std::vector<std::wstring> none;
        return none;
    }
    std::vector<std::wstring>& Own()
    {
        if (!list_) list_ = std::make_unique<std::vector<std::wstring>>();
        return *list_;
    }
    std::unique_ptr<std::vector<std::wstring>> list_;
};

struct FeatureAttributes {
    ShortText name;
    ShortText remark;
    int32_t form = kFormPoint;
    int32_t id = 0;  // given and changed by the data-file store alone (it keeps an index of them)
    double antennaHeight = 0.0;
    PropertyList extProperties;
};

// String-table ids of the recording-condition messages.
inline constexpr uint32_t kStrNot3D = 520;
inline constexpr uint32_t kStrNotDif3D = 521;
inline constexpr uint32_t kStrStdTooBig = 522;
inline constexpr uint32_t kStrPdopTooBig = 523;

// Checks a solution against the recording conditions; on failure message holds
// the reason ("Not 3D", "Not Dif 3D", "STD Too Big", "PDOP Too Big").
bool CheckRecordCondition(const SolutionRecord& record, const RecordPar& settings, std::wstring& message);

class EpochBuffer {
public:
    // The recording settings the buffer admits epochs by; the owner keeps them alive.
    explicit EpochBuffer(const RecordPar* settings = nullptr) : settings_(settings) {}
    void SetSettings(const RecordPar* settings) { settings_ = settings; }

    bool AddEpoch(const SolutionRecord& record, bool check);
    int Add(const SolutionRecord& record);
    void SetAt(int index, const SolutionRecord& record);
    bool HasEnoughEpochs() const;
    bool IsFirstEpoch() const { return epochs_.size() == 1; }
    bool AverageSolution(SolutionRecord& out) const;
    bool MeanPdop(double& out) const;
    bool MeanStd(double& out) const;
    void Clear() { epochs_.clear(); }

    int GetSize() const { return static_cast<int>(epochs_.size()); }
    const SolutionRecord& GetAt(int index) const { return epochs_.at(static_cast<size_t>(index)); }
    const std::vector<SolutionRecord>& Epochs() const { return epochs_; }

private:
    int RequiredEpochs() const;
    const RecordPar& Settings() const;

    const RecordPar* settings_;
    std::vector<SolutionRecord> epochs_;
};

// A file of a million points holds a million of these: every byte counts.
class CFeature {
public:
    CGraph* display = nullptr;  // not owned
    int32_t shown = 1;          // set by the store's display filter
    // The data file's rewrite writes this feature's lines anew (it was changed,
    // or made here), in the places of the lines it has in the file. What those
    // lines carry, once the feature was changed since, the store keeps.
    bool rewrite = false;
    FeatureAttributes attributes;
    VertexList vertices;  // in measuring order; each keeps its point index
    LabelList labels;     // screen places of the vertices, rebuilt by Draw

    // Drawing through the display (defined with the map, in mapview/engine/FeatureDraw.cpp);
    // nothing without a display. Draw is the shape and then the labels; a picture of many
    // features draws every shape first and then every label, so no shape hides a label.
    void Draw(DC& dc, bool rebuildLabels);
    void DrawShape(DC& dc, bool rebuildLabels);
    // Labels boxed to their text; one whose box meets a box in `placed` is left out, the others are added.
    void DrawLabels(DC& dc, std::vector<RECT>& placed) const;
    void DrawVertices(DC& dc) const;

    // Plane length along the vertices (closed for a surface); false for a point
    // or fewer than two vertices.
    bool Length(double& out) const;
    // Area of a surface with at least three vertices.
    bool Area(double& out) const;
    int FindEpoch(int32_t pointIndex) const;
    // append adds a new corner; otherwise the last vertex is replaced.
    bool PutVertex(const SolutionRecord& record, bool append);
    std::wstring GetKey() const;
};

// "[POINT]", "[LINE]", "[SURFACE]" or "UNKNOW".
std::wstring SectionWordOfForm(int32_t form);
