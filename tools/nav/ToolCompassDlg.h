// The compass: the direction the receiver moves in, taken from its own track
// over a span of fixes that grows as the fixes get less precise. A modeless
// window beside the current page; the main frame sends it every fix.
#pragma once

#include <functional>
#include <vector>

#include "mapview/view/GraphPar.h"
#include "platform/ui/Dialog.h"
#include "receiver/SolutionRecord.h"
#include "shell/controls/Compass.h"

class CToolCompassDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 354;
    static constexpr int kRose = 1325;

    explicit CToolCompassDlg(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Called once the window is gone, so the owner forgets the dialog.
    std::function<void()> m_onClosed;

    // The number of fixes the heading is taken over, by the fix's standard deviation in metres.
    static int SpanFor(double sigma);
    // One fix; false when it was not usable.
    bool Step(const SolutionRecord& record);

    const CompassRose& Rose() const { return m_compass.Rose(); }
    const std::vector<GraphPoint>& Track() const { return m_track; }
    int Span() const { return m_nSpan; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Close();

    CCompass m_compass;
    SolutionRecord m_solution;
    std::vector<GraphPoint> m_track;
    int m_nSpan = 10;
};
