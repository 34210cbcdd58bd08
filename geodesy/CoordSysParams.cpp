/*
 * Builds the starting coordinate system; fields not set here keep the struct's zeros, and the
 * datum name falls back to a literal.
 */
#include "geodesy/CoordSysParams.h"

#include "platform/base/Resources.h"

namespace {
constexpr unsigned kIdsDefaultDatum = 110;
}

CoordSysParams DefaultCoordSysParams() {
    CoordSysParams p;
    p.szVersion = L"M4K2 V1.0";
    p.CorSysName = L"Vesk";
    p.szDatum = LoadStringW(kIdsDefaultDatum);
    if (p.szDatum.empty()) p.szDatum = L"Beijing-54";
    p.szdDa = 6378245.0;
    p.szdDf = 298.3;
    p.szlTy = 500000.0;
    // Left at the struct's 0, the scale would fail the engine's IsScale check.
    p.szdTk = 1.0;
    return p;
}
