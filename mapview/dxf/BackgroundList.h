// The DXF drawings shown as background maps, loaded from the project's list of
// background files, drawn together and measured together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapview/dxf/DxfDrawing.h"

struct BackgroundFileItem {
    int enabled = 0;     // 0: listed but not loaded
    std::wstring path;
    int kind = 0;        // 8 DXF, 9 shapefile, 0 other
    std::wstring name;
    std::wstring date;
    std::wstring size;
};

class CBackgroundList {
public:
    CBackgroundList() = default;
    virtual ~CBackgroundList() { RemoveAll(); }
    CBackgroundList(const CBackgroundList&) = delete;
    CBackgroundList& operator=(const CBackgroundList&) = delete;

    void SetViewSettings(const GraphPar* view) { view_ = view; }
    // Loads one drawing and appends it. A disabled record, a missing file or a failed
    // read leaves the list as it was; what went wrong with a file that exists is kept
    // in Problems() for the caller to show.
    void LoadFile(BackgroundFileItem item, HWND progressWindow);
    void DrawAll(DC& dc, const RECT& client) const;
    bool GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const;
    void RemoveAll();

    size_t GetCount() const { return drawings_.size(); }
    const CDxfDrawing& GetAt(size_t i) const { return *drawings_[i]; }
    // Messages about files read since the last call, oldest first.
    std::vector<std::wstring> TakeProblems();

private:
    const GraphPar* view_ = nullptr;
    std::vector<std::unique_ptr<CDxfDrawing>> drawings_;
    std::vector<std::wstring> problems_;
};
