// The map's view window and view settings: which world point sits at the lower-left
// corner of the drawing area, metres per pixel, an optional rotation, the client
// rectangle and the background colour. One instance is shared by every map engine
// (map view, navigation), so a zoom made in one is the window of the others.
//
// World coordinates are grid metres with x = north, y = east, h = height; screen X
// grows to the right and Y downwards.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

struct GraphPoint {
    double dCoorx = 0;  // north
    double dCoory = 0;  // east
    double dCoorh = 0;  // height
};

class GraphPar {
public:
    GraphPar();
    virtual ~GraphPar() = default;

    void SetStartCor(double x, double y, double h) { start_ = {x, y, h}; }
    GraphPoint GetStartCor() const { return start_; }
    void SetScale(double scale) { scale_ = scale; }
    double GetScale() const { return scale_; }
    void SetClientRect(int left, int top, int right, int bottom) { client_ = {left, top, right, bottom}; }
    RECT GetClientRect() const { return client_; }
    COLORREF GetBackColor() const { return back_; }
    void SetBackColor(COLORREF color);  // saves the file at once
    void SetRotateUse(int use) { rotateUse_ = use; }
    int GetRotateUse() const { return rotateUse_; }
    void SetRotateCor(double x, double y, double h) { rotateCor_ = {x, y, h}; }
    GraphPoint GetRotateCor() const { return rotateCor_; }
    void SetRotateAngle(double degrees) { rotateAngle_ = degrees; }
    double GetRotateAngle() const { return rotateAngle_; }
    void SetAutoCenter(int flag) { autoCenter_ = flag; }
    int GetAutoCenter() const { return autoCenter_; }

    // Left and top edges inside, right and bottom outside.
    bool PtInClient(int X, int Y) const;
    GraphPoint Rotate(const GraphPoint& p, bool inverse) const;

    // Screen coordinates are clamped to +-1e9 before they become integers, so a far
    // point at a fine scale stays a far point instead of wrapping round.
    void WorldToScreen(double x, double y, int& X, int& Y) const;
    void WorldToScreenPt(const GraphPoint& p, POINT& out) const;
    void ScreenToWorld(int X, int Y, double& x, double& y) const;
    void ScreenToWorldPt(int X, int Y, GraphPoint& out) const;
    int LengthToPixels(double length) const;

    void SetFilePath(const std::wstring& path) { path_ = path; }
    const std::wstring& GetFilePath() const { return path_; }
    // False when the file could not be written; the first failure after a success
    // is said in a "Warning" box.
    bool Save();
    // Each number is taken only within what the entries take for its kind (a
    // coordinate, a height, an angle, a usable scale); any other keeps the value held.
    bool Load();
    // True when something had changed and was saved.
    bool SaveIfChanged();

    // Below this the transform is unusable.
    static constexpr double kMinScale = 1e-6;
    static bool UsableScale(double scale);

private:
    struct Persistent {
        GraphPoint start;
        double scale;
        RECT client;
        COLORREF back;
        int rotateUse;
        double rotateAngle;
        GraphPoint rotateCor;
    };
    Persistent Current() const;

    GraphPoint start_;
    double scale_ = 1.0;
    int autoCenter_ = 0;
    RECT client_{0, 0, 0, 0};
    COLORREF back_ = RGB(255, 255, 255);
    int rotateUse_ = 0;
    double rotateAngle_ = 0;
    GraphPoint rotateCor_;
    Persistent snapshot_{};
    std::wstring path_;
    bool failureSaid_ = false;
    std::wstring copySaid_;  // where the refusal said the settings are kept
};
