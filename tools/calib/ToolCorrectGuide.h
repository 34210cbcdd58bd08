// The single-point site correction page (view 66): one known grid point and
// the same point as measured, the components to correct, and Apply, which
// the control-point library computes and installs.
#pragma once

#include "tools/ToolCalcPages.h"

class CToolCorrectGuide : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 199;
    static constexpr int kCurrentPar = 1226;
    static constexpr int kMeasuredName = 1199, kLatitude = 1192, kLongitude = 1117, kMeasuredHeight = 1193;
    static constexpr int kKnownName = 1229, kKnownNorth = 1230, kKnownEast = 1231, kKnownHeight = 1232;
    static constexpr int kType = 1219;
    static constexpr int kFindMeasured = 1150;
    static constexpr int kFindKnown = 1233;
    static constexpr int kApply = 1222;
    static constexpr UINT kMenuNoBase = 316;
    static constexpr UINT kMenuWithBase = 311;
    static constexpr UINT kGetCurrent = 32951;
    static constexpr UINT kGetFromLibrary = 32952;
    static constexpr UINT kGetBase = 32977;

    CToolCorrectGuide() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Refresh();
    void FindMeasured();
    void FromReceiver();
    void FromLibrary();
    void FromBase();
    void Apply();
    bool Accept();
};
