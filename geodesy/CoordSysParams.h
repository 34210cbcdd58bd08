#pragma once

#include <cstdint>
#include <string>

// One coordinate system, copied by value wherever one is held. Member names
// are the keys under which the fields are stored in a ".par" file. Angles of
// the projection block are decimal degrees, those of the correction blocks
// radians; lengths are metres.
struct CoordSysParams {
    std::wstring szVersion;
    std::wstring CorSysName;
    std::wstring szDatum;
    double szdDa = 0;
    double szdDf = 0;

    int32_t nTouYin = 0;
    double szdCenter = 0;
    double szlTx = 0;        // false northing
    double szlTy = 0;        // false easting
    double szdTk = 0;
    double szdTlon = 0;      // carried, never computed with
    double szdTHigh = 0;
    double szdProjectLat = 0;

    int32_t nSevenPar = 0;
    double szddx = 0, szddy = 0, szddz = 0;
    double szdWx = 0, szdWy = 0, szdWz = 0;
    double szddK = 0;

    int32_t nDifang = 0;
    double szdCx1 = 0, szdCy1 = 0;
    double szdCa1 = 0;
    double szdCk1 = 0;
    double PlaneOrgx = 0, PlaneOrgy = 0;

    int32_t VerParUsed = 0;
    int32_t VerParVerMode = 0;
    double VerParVerOrgx = 0, VerParVerOrgy = 0;
    double VerParVerAdd = 0;
    double VerParVerNorthSlope = 0;
    double VerParVerEastSlope = 0;

    int32_t nNiheMode = 0;
    double szdNiheA0 = 0, szdNiheA1 = 0, szdNiheA2 = 0, szdNiheA3 = 0, szdNiheA4 = 0, szdNiheA5 = 0;
    double szdNiheX0 = 0, szdNiheY0 = 0;

    int32_t UseNum = 0;
    double szdCorrectX = 0, szdCorrectY = 0, szdCorrectH = 0;

    bool operator==(const CoordSysParams&) const = default;
};

// The latitude of origin a projection kind measures its northings from:
// Gauss-Kruger and UTM (kinds 0 and 1) from the equator, whatever the field
// holds (a system switched from the transverse Mercator keeps its old value);
// every other kind from the field.
inline double OriginLatitudeInUse(int32_t kind, double originLatDeg) {
    return kind == 0 || kind == 1 ? 0.0 : originLatDeg;
}
inline double OriginLatitudeInUse(const CoordSysParams& cs) { return OriginLatitudeInUse(cs.nTouYin, cs.szdProjectLat); }

// The stock coordinate system every new holder starts from.
CoordSysParams DefaultCoordSysParams();
