// One collected element of a data file (a point, a line or a surface) with its
// attributes and vertices, and the buffer of epochs averaged into one vertex.
#pragma once
#include <cstdint>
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

// The vertex's position within its feature. The receiver leaves one word of the
// record to the data store; the point index lives there.
inline int32_t PointIndexOf(const SolutionRecord& r) { return r.wordE; }
inline void SetPointIndex(SolutionRecord& r, int32_t index) { r.wordE = index; }

enum FeatureForm : int32_t { kFormPoint = 0, kFormLine = 1, kFormSurface = 2 };

struct FeatureAttributes {
    ShortText name;
    std::wstring remark;
    int32_t form = kFormPoint;
    ShortText sectionText;  // section word of the line read back: "[POINT]" ...
    int32_t id = 0;  // given and changed by the data-file store alone (it keeps an index of them)
    double antennaHeight = 0.0;
    std::vector<std::wstring> extProperties;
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

class CFeature {
public:
    CGraph* display = nullptr;  // not owned
    int32_t shown = 1;          // set by the store's display filter
    FeatureAttributes attributes;
    VertexList vertices;  // in measuring order; each keeps its point index
    int32_t labelsValid = 1;
    std::vector<VertexLabel> labels;       // screen places of the vertices, rebuilt by Draw
    // The data file's rewrite writes this feature's lines anew (it was changed,
    // or made here), in the places of the lines it has in the file.
    bool rewrite = false;
    // What its lines in the file carry, once the feature was changed since.
    std::shared_ptr<const FeatureAttributes> fileAttributes;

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
