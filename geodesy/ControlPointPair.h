#pragma once

#include <cstdint>
#include <string>

// One control point: its known local grid position and the same point as the
// receiver measured it (WGS-84, dd.mmss angles). Coordinates stay text as
// typed or imported; computations parse them, text that is no number being 0.
struct ControlPointPair {
    std::wstring KnownName;
    std::wstring KnownNorth;
    std::wstring KnownEast;
    std::wstring KnownHeight;
    std::wstring MeasuredName;
    std::wstring MeasuredLatitude;
    std::wstring MeasuredLongitude;
    std::wstring MeasuredHeight;
    double HorizontalResidual = 0;
    double VerticalResidual = 0;
    // 0 nothing, 1 horizontal only, 2 vertical only, 3 both.
    int32_t UseMode = 0;

    bool UsedHorizontally() const { return UseMode == 1 || UseMode == 3; }
    bool UsedVertically() const { return UseMode == 2 || UseMode == 3; }
};
