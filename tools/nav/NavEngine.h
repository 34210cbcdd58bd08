// Navigating and staking out to a stored point: the current target and the
// list it is chosen from, the guidance quantities of each fix with their texts,
// the walked track, the arrival alarm, how the picture follows the surveyor,
// and the options in "\PelagorNavPar". The picture is drawn by its own map
// engine over the view settings every map shares.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "datastore/CorLib.h"
#include "mapview/engine/Graph.h"
#include "receiver/SolutionRecord.h"

struct NavShowInfoConfig {
    int n_1_Left = 1;
    int n_1_Right = 2;
    int n_2_Left = 3;
    int n_2_Right = 4;
};

struct NavStaketoutPointOption {
    double dPromptRange = 1.0;  // metres
    int nFrom = 0;              // 0 target at the centre, 1 direction of travel up, 2 by hand
    int nShowTrack = 1;
    int nSelectPoint = 0;  // 0 previous/next in list order, 1 farthest/nearest
};

// Quantity codes of the info fields.
enum NavQuantity : int {
    kNavNorth = 1,
    kNavEast,
    kNavUp,
    kNavDistance,
    kNavCourse,
    kNavSpeed,
    kNavTimeLeft,
};

class CNavEngine {
public:
    CNavEngine();
    virtual ~CNavEngine();
    CNavEngine(const CNavEngine&) = delete;
    CNavEngine& operator=(const CNavEngine&) = delete;

    // A fix the guidance can use: a position solution with finite grid values.
    static bool UsableSolution(const SolutionRecord& s);
    // A target whose grid position is known (a geodetic point nobody placed in the grid is not).
    static bool TargetHasGrid(const StakeTarget& t);

    // Picture.
    void Draw(DC& dc, int left, int top, int right, int bottom);
    void SetClientRect(int left, int top, int right, int bottom);
    bool SaveViewIfChanged();
    void OnLButtonDown(UINT flags, int x, int y);
    void OnLButtonUp(UINT flags, int x, int y);
    void OnMouseMove(UINT flags, int x, int y);
    void DrawPositionArrow(DC& dc, const GraphPoint& position);
    void ApplyFollowMode(int nFrom);
    void ForgetDrawnPosition();
    void AutoPan(const GraphPoint& position, bool& redraw);
    void DrawEpoch(DC& dc, const GraphPoint& position);
    void DrawTargetList(DC& dc);
    void DrawTarget(DC& dc);
    void DrawTrack(DC& dc);
    void DrawRings(DC& dc, const StakeTarget& target);
    void ResetAndCenter(DC* dc, bool drawList, bool& redraw);
    bool GetTargetExtent(double& minN, double& maxN, double& minE, double& maxE) const;
    void ZoomToTargets(bool& redraw);

    // Guidance.
    void UpdateGuidance(const SolutionRecord& solution);
    std::wstring GetInfoText(int code) const;
    void ResetTexts();

    // Targets.
    bool SelectNext(const SolutionRecord& solution);
    bool SelectPrevious(const SolutionRecord& solution);
    void SetTarget(const StakeTarget& target);
    void ClearTarget();

    // Options in the settings file; false when it could not be read or written.
    void SetSettingsPath(const std::wstring& path) { settingsPath_ = path; }
    const std::wstring& SettingsPath() const { return settingsPath_; }
    bool LoadSettings();
    // A refused save keeps the settings beside the file: why it was refused and
    // where they are kept ("" when nowhere) go to `reason` and `copy`.
    bool SaveSettings(std::wstring* reason = nullptr, std::wstring* copy = nullptr) const;

    // The arrival sound; tests put a recorder in its place.
    std::function<void()> m_playAlarm;

    CGraph& Graph() { return m_graph; }
    GraphPar* Par() const { return m_graph.GetGraphPar(); }
    const std::vector<GraphPoint>& Track() const { return m_track; }
    bool InsideRange() const { return m_bInside != 0; }
    int* InfoCode(int field);

    int m_bHasTarget = 0;
    StakeTarget m_target;
    double m_dDistance = 0;
    double m_dNorth = 0, m_dEast = 0, m_dUp = 0;
    double m_dCourse = 0;
    double m_dSpeed = 0;
    int m_nHours = 0, m_nMinutes = 0;
    double m_dSeconds = 0;
    std::vector<StakeTarget> m_targets;
    NavShowInfoConfig m_NavShowInfoConfig;
    NavStaketoutPointOption m_NavStaketoutPointOption;
    COLORREF m_trackColor = RGB(136, 0, 0);

    // Points kept before the oldest half of the track is thinned out.
    static constexpr size_t kTrackLimit = 300;

private:
    struct Epoch {
        double distance = 0;
        int hour = 0, minute = 0;
        double seconds = 0;
        GraphPoint position;
    };
    bool ChooseByDistance(const SolutionRecord& solution, bool nearest);
    bool ChooseInList(int step);
    void EmptyValues();
    void DrawLine(DC& dc, const GraphPoint& to);

    std::array<std::wstring, 7> labels_;
    std::array<std::wstring, 7> values_;
    int m_bPrevious = 0;
    Epoch previous_;
    int m_bInside = 0;
    std::vector<GraphPoint> m_track;
    std::vector<GraphPoint> lastDrawn_;
    CGraph m_graph;
    std::wstring settingsPath_;
};
