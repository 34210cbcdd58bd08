// The sky plot's geometry and drawing: the polar plot of the sky with its
// horizon, mask and 45-degree rings, the satellites as discs, and the bar
// chart of signal-to-noise ratios beneath it.
#pragma once

#include "platform/gdi/DC.h"
#include "receiver/SolutionRecord.h"

#include <string>
#include <vector>

struct SkyPlotRects {
    RECT sky;
    RECT bars;
};
SkyPlotRects SkyPlotRectsFor(const RECT& client);

struct SkyRing {
    int inset;  // pixels inside the horizon circle's square on every side
    COLORREF color;
};
// Rings inside the horizon for outer radius r1 and a mask angle in degrees.
std::vector<SkyRing> SkyRingsFor(int r1, int maskDegrees);

struct SkyDisc {
    POINT centre;
    int prn;
    bool codeLock;
};
std::vector<SkyDisc> SkyDiscsFor(const SolutionRecord& record, const RECT& sky);

// A disc's number: in its disc as the plot places it, or beside the disc when that place is taken by
// the number of a disc drawn before (then drawn on a patch of the disc's colour); never over another.
struct SkyLabel {
    std::wstring text;
    RECT box;
    bool inDisc;
    bool codeLock;
};
// The numbers in the font the plot writes them in, selected into `dc`.
std::vector<SkyLabel> SkyLabelsFor(DC& dc, const std::vector<SkyDisc>& discs);

struct SkyBar {
    RECT rect;
    int prn;
    bool codeLock;
};
std::vector<SkyBar> SkyBarsFor(const SolutionRecord& record, const RECT& bars);

inline constexpr COLORREF kSkyBlue = RGB(71, 104, 231);
inline constexpr COLORREF kSkyRed = RGB(255, 0, 0);
inline constexpr COLORREF kSkyGreen = RGB(0, 255, 0);
inline constexpr COLORREF kSkyYellow = RGB(255, 255, 0);
inline constexpr COLORREF kDarkRed = RGB(136, 0, 0);

void DrawSkyFrame(DC& dc, const RECT& sky, int maskDegrees, const std::wstring& northText);
void DrawSkySatellites(DC& dc, const RECT& sky, const SolutionRecord& record);
void DrawSkyBars(DC& dc, const RECT& bars, const SolutionRecord& record);
