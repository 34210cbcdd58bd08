// The map (view 11): the rendered backgrounds, the open data file's features on
// top, the position arrow following each fix, and taps turned into the current
// map tool's actions (zoom, pan, select with the attribute list, measure).
#pragma once

#include <vector>

#include "mapview/engine/Graph.h"
#include "platform/ui/View.h"
#include "receiver/SolutionRecord.h"

class CGraphView : public CFormView {
public:
    static constexpr UINT kTemplate = 152;
    static constexpr uintptr_t kLoadTimer = 1000;

    CGraphView();
    ~CGraphView() override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(DC* dc) override;

    int ZoomToData();
    void LoadAllBackgrounds();
    // Attaches and reads the background lists if the first load has not yet; true when it did here.
    bool AttachBackgroundsNow();
    CGraph* Engine() const { return engine_; }
    const std::vector<GraphPoint>& MeasurePoints() const { return measure_; }
    // Where the measuring labels shown now stand on the view.
    const std::vector<RECT>& MeasureLabels() const { return measureLabels_; }
    const std::vector<std::wstring>& MeasureLabelTexts() const { return measureTexts_; }

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnTimer(uintptr_t id) override;
    BOOL OnEraseBkgnd(DC* dc) override;

private:
    void OnSolution(const SolutionRecord& record);
    void OnViewRefresh(WPARAM wParam, LPARAM code);
    void OnMapCommand(WPARAM code);
    void PassCoordSysToShapefiles();
    void ShowSelectedProperties();
    void AddMeasurePoint(POINT pt);
    RECT Client() const;
    void ShowBackgroundProblems();

    CGraph* engine_ = nullptr;
    std::unique_ptr<CGraph> ownEngine_;  // only when the main frame has none
    int backgroundsLoaded_ = 0;
    int ticks_ = 0;
    SolutionRecord last_;
    std::vector<GraphPoint> measure_;
    std::vector<RECT> measureLabels_;  // boxes of the measuring labels on the screen now
    std::vector<std::wstring> measureTexts_;  // and their texts
};
