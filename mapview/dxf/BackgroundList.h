// The DXF drawings shown as background maps, loaded from the project's list of
// background files, drawn together and measured together.
#pragma once

#include <cstdint>
#include <map>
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
    // in Problems() for the caller to show, once for each version of the file.
    void LoadFile(BackgroundFileItem item, HWND progressWindow);
    // Loading the list again (a file added, another taken away): between these two
    // calls LoadFile takes back a drawing of the last load whose file is unchanged
    // instead of reading it again; EndReload frees those not loaded again.
    void BeginReload();
    void EndReload();
    void DrawAll(DC& dc, const RECT& client) const;
    bool GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const;
    // Empties the list and forgets what was said.
    void RemoveAll();

    size_t GetCount() const { return drawings_.size(); }
    const CDxfDrawing& GetAt(size_t i) const { return *drawings_[i].drawing; }
    // Messages about files read since the last call, oldest first.
    std::vector<std::wstring> TakeProblems();

private:
    // A file's version: its size and the time of its last change, to the nanosecond.
    struct Stamp {
        uint64_t size = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Loaded {
        std::unique_ptr<CDxfDrawing> drawing;
        std::wstring key;
        Stamp stamp;
    };
    static bool StampOf(const std::wstring& path, Stamp& stamp);

    const GraphPar* view_ = nullptr;
    std::vector<Loaded> drawings_;
    std::vector<Loaded> previous_;
    // Files whose problems were said, by key, with the version they were said of.
    std::map<std::wstring, Stamp> said_;
    std::vector<std::wstring> problems_;
};
