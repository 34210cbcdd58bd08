// One point of the coordinate library, as the screens see and edit it.
// Coordinates stay text until a point is used.
#pragma once
#include <cstdint>
#include <string>

enum CorLibKind : int32_t { kCorLibPlane = 0, kCorLibGeodetic = 1, kCorLibXYZ = 2 };
enum CorLibSource : int32_t { kSourceSurvey = 0, kSourceControl, kSourceInput, kSourceCalculate, kSourceStakeout };

struct CorLibPoint {
    int32_t nCoordKind = kCorLibPlane;
    int32_t nSource = kSourceSurvey;
    std::wstring strName;
    std::wstring strNorthOrLat;
    std::wstring strEastOrLon;
    std::wstring strHeight;
    std::wstring strCode;
    int32_t bDeleted = 0;
    int32_t nIndex = 0;
    int32_t nShownIndex = -1;
};
