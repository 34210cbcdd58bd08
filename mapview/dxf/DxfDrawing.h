// A DXF drawing read whole into memory: its tables, block headers and entities,
// drawn through the view transform as one background map.
#pragma once

#include <map>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <vector>

#include "mapview/dxf/DxfEntities.h"
#include "mapview/dxf/DxfNamePool.h"
#include "mapview/dxf/DxfPairs.h"
#include "mapview/dxf/DxfTables.h"
#include "platform/base/LargePages.h"
#include "platform/base/WinTypes.h"

class DC;
class GraphPar;

// Entities live in their drawing's arena: a big drawing has a hundred thousand of
// them, and one allocation each would cost more than reading them.
struct DxfArenaDelete {
    void operator()(CDxfEntity* e) const { e->~CDxfEntity(); }
};
using DxfEntityPtr = std::unique_ptr<CDxfEntity, DxfArenaDelete>;

class CDxfDrawing {
public:
    // Files larger than this are refused instead of exhausting the device's memory.
    static constexpr uint64_t kMaxFileBytes = 512ull << 20;

    CDxfDrawing() = default;
    virtual ~CDxfDrawing();
    CDxfDrawing(const CDxfDrawing&) = delete;
    CDxfDrawing& operator=(const CDxfDrawing&) = delete;
    CDxfDrawing(CDxfDrawing&&) = default;

    void SetViewSettings(const GraphPar* view) { view_ = view; }
    const GraphPar* ViewSettings() const { return view_; }
    // True when the file was read, also when it held no entity. Progress goes to
    // `progressWindow` (may be 0) as UM_LOADPROGRESS in percent.
    bool Read(const std::wstring& path, HWND progressWindow);
    // Why the last Read failed, or what it found wrong in a file it still read
    // (empty when the file was sound). The caller decides how to show it.
    std::wstring Problem() const;
    // The string id of that text (0 when none).
    UINT ProblemId() const;
    // Entities left out because the file damaged them (cut short, a value that is
    // not a number, a group code out of step, a position missing, a kind that is no
    // name), and the line of the first of them.
    size_t DamagedEntities() const { return damaged_; }
    size_t FirstDamagedLine() const { return firstDamagedLine_; }
    // Entities of kinds this map does not draw, by kind, in the drawing's own space.
    const std::map<std::string, size_t>& PassedOver() const { return passedOver_; }
    void Clear();
    void Draw(DC& dc) const;
    bool GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const;

    const std::vector<DxfEntityPtr>& Entities() const { return entities_; }
    const std::vector<std::unique_ptr<CDxfLayer>>& Layers() const { return layers_; }
    const std::vector<std::unique_ptr<CDxfLineType>>& LineTypes() const { return lineTypes_; }
    const std::vector<std::unique_ptr<CDxfTextStyle>>& TextStyles() const { return textStyles_; }
    const std::vector<std::unique_ptr<CDxfDimStyle>>& DimStyles() const { return dimStyles_; }
    const std::vector<std::unique_ptr<CDxfBlock>>& Blocks() const { return blocks_; }

    // Reads from bytes already in memory (the fuzz target and tests use it), handed
    // to the reader `blockBytes` at a time as a file is read (0: all at once).
    bool ReadBytes(std::string bytes, HWND progressWindow, size_t blockBytes = 0);

private:
    enum Section { kNone = 0, kHeader = 1, kTables = 4, kBlocks = 8, kEntities = 16, kOther = 64 };
    enum Table { kNoTable = 0, kDimStyle = 4, kLayer = 8, kLineType = 16, kStyle = 32, kOtherTable = 512 };

    // Reads the pairs opened in pairs_.
    bool ReadPairs(HWND progressWindow);
    void Walk();
    size_t RecordEnd(size_t from);
    void ReadTable(int table);
    void ReadBlocksSection();
    // Reads the entities from the position up to the end of the section or block.
    void ReadEntities(bool inBlock);
    // The entity of the record's kind (null for kinds this map does not draw), and
    // the groups it cannot be placed without.
    DxfEntityPtr MakeEntity(size_t at, std::span<const int>& required);
    template <class T>
    DxfEntityPtr New();
    // False when a vertex was damaged or the file ended inside the vertex list.
    bool ReadPolylineVertices(CDxfPolyline& polyline);
    // A record read whole: followed by the next record, no group code damaged, every
    // required group present.
    bool RecordWhole(size_t begin, size_t end, std::span<const int> required);
    // A record of a kind this map does not draw; one whose kind is no name is damage.
    void NotePassedOver(size_t at);
    // A record left out as damaged, `at` its first pair.
    void NoteDamaged(size_t at);
    void Link();
    void NoteNumbers(const DxfGroups& g);
    void Report();

    const GraphPar* view_ = nullptr;
    std::string bytes_;  // what ReadBytes was given, while it reads
    DxfPairList pairs_;
    std::vector<CDxfVertex> vertices_;
    DxfNamePool names_;
    size_t position_ = 0;
    int section_ = kNone;
    std::vector<std::unique_ptr<CDxfDimStyle>> dimStyles_;
    std::vector<std::unique_ptr<CDxfLayer>> layers_;
    std::vector<std::unique_ptr<CDxfLineType>> lineTypes_;
    std::vector<std::unique_ptr<CDxfTextStyle>> textStyles_;
    std::vector<std::unique_ptr<CDxfBlock>> blocks_;
    // Entities and polyline vertices, in large pages (a drawing's hundred thousand
    // entities would otherwise cost a page fault every twenty of them).
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_ =
        std::make_unique<std::pmr::monotonic_buffer_resource>(2 << 20, LargePages());
    std::vector<DxfEntityPtr> entities_;
    // Model-space entities with their extents, for drawing only what the view shows.
    struct Placed {
        const CDxfEntity* entity;
        DxfExtent extent;
        bool measured;
    };
    std::pmr::vector<Placed> modelSpace_{LargePages()};

    UINT problemId_ = 0;
    std::wstring problemName_;
    size_t badNumbers_ = 0, firstBadNumberLine_ = 0, firstBadPair_ = 0;
    std::wstring firstBadValue_;
    size_t damaged_ = 0, firstDamagedLine_ = 0;
    std::map<std::string, size_t> passedOver_;
    bool sawEof_ = false, openSection_ = false;
};
