/*
 * Copies correction blocks between the flat coordinate-system record and the engine's structures,
 * value for value and without changing units. Each Put function writes one block together with its
 * switch, so SwitchOffBlocks has to run before the Puts, not after them.
 */
#include "geodesy/CoordSysBlocks.h"

CGeodesy::SevenPar SevenParOf(const CoordSysParams& cs) {
    return {cs.nSevenPar, cs.szddx, cs.szddy, cs.szddz, cs.szdWx, cs.szdWy, cs.szdWz, cs.szddK};
}

CGeodesy::PlanePar PlaneParOf(const CoordSysParams& cs) {
    // Filled by position: switch, scale, rotation, shifts, origin. A swap of two numbers would
    // compile unnoticed.
    return {cs.nDifang, cs.szdCk1, cs.szdCa1, cs.szdCx1, cs.szdCy1, cs.PlaneOrgx, cs.PlaneOrgy};
}

CGeodesy::FitPar FitParOf(const CoordSysParams& cs) {
    CGeodesy::FitPar f;
    f.mode = cs.nNiheMode;
    f.a[0] = cs.szdNiheA0;
    f.a[1] = cs.szdNiheA1;
    f.a[2] = cs.szdNiheA2;
    f.a[3] = cs.szdNiheA3;
    f.a[4] = cs.szdNiheA4;
    f.a[5] = cs.szdNiheA5;
    f.n0 = cs.szdNiheX0;
    f.e0 = cs.szdNiheY0;
    return f;
}

CGeodesy::CorrectPar CorrectParOf(const CoordSysParams& cs) {
    return {cs.UseNum, cs.szdCorrectX, cs.szdCorrectY, cs.szdCorrectH};
}

void PutSevenPar(CoordSysParams& cs, const CGeodesy::SevenPar& s) {
    // The switch is copied as it stands, so a block with used at 0 is stored but stays off.
    cs.nSevenPar = s.used;
    cs.szddx = s.dX;
    cs.szddy = s.dY;
    cs.szddz = s.dZ;
    cs.szdWx = s.wx;
    cs.szdWy = s.wy;
    cs.szdWz = s.wz;
    cs.szddK = s.dK;
}

void PutPlanePar(CoordSysParams& cs, const CGeodesy::PlanePar& p) {
    cs.nDifang = p.used;
    cs.szdCk1 = p.k;
    cs.szdCa1 = p.rotation;
    cs.szdCx1 = p.northShift;
    cs.szdCy1 = p.eastShift;
    cs.PlaneOrgx = p.originNorth;
    cs.PlaneOrgy = p.originEast;
}

void PutFitPar(CoordSysParams& cs, const CGeodesy::FitPar& f) {
    cs.nNiheMode = f.mode;
    cs.szdNiheA0 = f.a[0];
    cs.szdNiheA1 = f.a[1];
    cs.szdNiheA2 = f.a[2];
    cs.szdNiheA3 = f.a[3];
    cs.szdNiheA4 = f.a[4];
    cs.szdNiheA5 = f.a[5];
    cs.szdNiheX0 = f.n0;
    cs.szdNiheY0 = f.e0;
}

void PutCorrectPar(CoordSysParams& cs, const CGeodesy::CorrectPar& c) {
    cs.UseNum = c.used;
    cs.szdCorrectX = c.north;
    cs.szdCorrectY = c.east;
    cs.szdCorrectH = c.height;
}

void SwitchOffBlocks(CoordSysParams& cs) {
    cs.nSevenPar = 0;
    cs.nDifang = 0;
    // The vertical adjustment has no Put function here, so after this call it stays off unless the
    // caller sets the field itself.
    cs.VerParUsed = 0;
    cs.nNiheMode = 0;
    cs.UseNum = 0;
}
