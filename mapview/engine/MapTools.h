// Pointer input on a map: the views hand each press, move and release to the
// current tool of their engine, which zooms, pans or selects in the current mode.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"

class CGraph;

// The tool modes the map and navigation commands select.
enum MapToolMode : int {
    kToolNone = 0,
    kToolZoomIn = 11,
    kToolZoomOut = 12,
    kToolPan = 13,
    kToolSelect = 17,
    kToolMeasure = 22,
};
inline constexpr int kMapToolHandler = 10;

class CMapToolEvent {
public:
    CMapToolEvent(CGraph* engine, int x, int y, int flags, int mode)
        : x_(x), y_(y), flags_(flags), mode_(mode), engine_(engine)
    {
    }
    POINT GetPoint() const { return POINT{x_, y_}; }
    int GetFlags() const { return flags_; }
    int GetMode() const { return mode_; }
    CGraph* GetEngine() const { return engine_; }

private:
    int x_, y_, flags_, mode_;
    CGraph* engine_;
};

class CMapTool {
public:
    virtual ~CMapTool() = default;
    virtual void OnLButtonDown(const CMapToolEvent& e);
    virtual void OnLButtonUp(const CMapToolEvent& e);
    virtual void OnMouseMove(const CMapToolEvent& e);

    POINT PressPoint() const { return press_; }

private:
    POINT press_{0, 0};
    POINT current_{-1, -1};
    std::vector<POINT> band_;  // the last rubber-band end drawn, to erase it
};

class CMapToolRegistry {
public:
    ~CMapToolRegistry() { DeleteAll(); }
    void Register(int handler, std::unique_ptr<CMapTool> tool) { tools_[handler] = std::move(tool); }
    // Returns the previous handler id.
    int SelectTool(int handler, int mode);
    CMapTool* GetCurrentTool() const;
    int GetMode() const { return mode_; }
    int GetHandler() const { return handler_; }
    void DeleteAll();

private:
    std::map<int, std::unique_ptr<CMapTool>> tools_;
    int handler_ = 0;
    int mode_ = kToolNone;
};
