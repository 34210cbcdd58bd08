// The satellite pages: the table (view 42), one row per satellite, and the
// sky plot (view 41) with its signal bars and the fix's position texts.
#pragma once

#include "platform/ui/ListCtrl.h"
#include "platform/ui/View.h"
#include "receiver/SolutionRecord.h"
#include "receiver/pages/SatelliteSlots.h"
#include "receiver/pages/SkyPlot.h"
#include "shell/controls/ColorLabel.h"

#include <array>
#include <string>

// The table page keeps its own SolutionRecord next to the list control and the satellite cache, so
// Rebuild takes no arguments.
class CStateSatInfo : public CFormView {
public:
    static constexpr UINT kTemplate = 108;
    static constexpr int kList = 1047;
    CStateSatInfo() : CFormView(kTemplate) {}
    ~CStateSatInfo() override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnEraseBkgnd(DC* dc) override;

private:
    void Rebuild();

    CListCtrl m_list;
    // A raw image list handle, 0 while there is none. Unlike the list, record and cache members,
    // it has no destructor of its own to release it.
    HIMAGELIST m_images = 0;
    SolutionRecord m_record;
    CSatelliteCache m_cache;
};

// Unlike the table page, this one paints through OnDraw and stores no SolutionRecord: DrawAll is
// given the record on each call and only reads it.
class CStateSatGraph : public CFormView {
public:
    static constexpr UINT kTemplate = 109;
    CStateSatGraph() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDraw(DC* dc) override;
    BOOL OnEraseBkgnd(DC* dc) override;

private:
    SkyPlotRects Rects() const;
    void DrawAll(DC& dc, const SolutionRecord& record, bool satellites);

    std::array<CColorLabel, 4> m_labels;
    // Four texts beside four labels; both sizes are fixed, so a change to one count must be made
    // in both.
    std::array<std::wstring, 4> m_texts;
    CSatelliteCache m_cache;
};
