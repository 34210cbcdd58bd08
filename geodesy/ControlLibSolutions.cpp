/*
 * Solves datum, plane, height and shift parameters from control points and installs them as the
 * current coordinate system. Each Calc method takes the owner's current system, sets up the
 * engine, fills m_result, shows the residual report and passes a changed copy of the system to
 * Install. The solvers that work on m_pairs ask before installing, while the single-point
 * correction installs straight after its report. A result of 0 means that no solution was reached;
 * 1 is also returned when the user declines the installation.
 */
#include <cmath>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "geodesy/CoordSysBlocks.h"
#include "geodesy/CoordSysFile.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "geodesy/GeoDomain.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"

// Reads the number at the start of the text and ignores what follows, so "12.5m" counts as 12.5.
double NumberOf(const std::wstring& text) { return _wtof(text.c_str()); }

// Goes by way of radians: 30.3000, meaning 30 degrees 30 minutes, comes out as 30.5.
double DmsTextToDegrees(const std::wstring& text) {
    return ConvertDmsAngle(NumberOf(text), 1) * geo::kRadToDegDms;
}

namespace {

constexpr double kMaxPlausibleRotation = 0.00028;   // about 58 seconds of arc
// A plane scale outside these limits only brings a warning; PlaneIsUsable decides whether the
// solution ends.
constexpr double kMinPlausibleScale = 0.95, kMaxPlausibleScale = 1.05;

void Warn(const std::wstring& text) { MessageBoxW(0, text, L"Warning", MB_OK | MB_ICONEXCLAMATION); }

// A point that the coordinate system cannot place is named, and the solution
// ends there and installs nothing.
int RefusePoint(const std::wstring& name) {
    Warn(FormatW(LoadStringW(kIdsPointOutsideSystem).c_str(), name.c_str()));
    return 0;
}
// A pair by its number and name, as the residual report shows it.
int RefusePair(size_t index, const ControlPointPair& p) {
    // The index counts from 0 and the report from 1, so index 0 is shown as #01.
    return RefusePoint(FormatW(L"#%02d %s", static_cast<int>(index + 1), p.KnownName.c_str()));
}

// Known coordinates that are a place on the system's grid, and a height.
bool KnownIsPlace(const CGeodesy& engine, const ControlPointPair& p) {
    // Uses the engine's present projection, so SetUpEngine has to run first. The latitude and
    // longitude are thrown away; only the success of the conversion matters.
    double b, l;
    return engine.GridToBlh(engine.ProjectionKind(), NumberOf(p.KnownNorth), NumberOf(p.KnownEast), b, l) == 1 &&
           geo::IsHeight(NumberOf(p.KnownHeight));
}

}  // namespace

// Sets the ellipsoid and projection only. Correction blocks from an earlier solution stay in the
// engine, so each caller sets or clears all four itself.
void CControlLib::SetUpEngine(const CoordSysParams& cs) {
    m_engine.SetEllipsoid(cs.szdDa, cs.szdDf);
    m_engine.SetProjection(cs.nTouYin, cs.szlTx, cs.szlTy, cs.szdCenter, cs.szdTk, cs.szdProjectLat, cs.szdTHigh);
}

// The measured point in the grid the solved blocks will be applied to: with
// a kept seven-parameter block the datum shift is part of it, so the plane
// and height fits only take up what the shift leaves.
bool CControlLib::MeasuredGrid(const ControlPointPair& p, double& north, double& east, double& h) {
    m_engine.Wgs84ToLocalGrid(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                              NumberOf(p.MeasuredHeight), north, east, h);
    return std::isfinite(north) && std::isfinite(east) && std::isfinite(h);
}

bool CControlLib::AskInstall() const {
    return MessageBoxW(0, LoadStringW(kIdsClearAllConvertPar), L"Question", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// The system becomes current before its file is written. A failed write therefore only warns, and
// the result is still 1; with no project open there is no file to write.
int CControlLib::Install(CoordSysParams cs) {
    if (!m_owner) return 0;
    m_owner->ApplyCoordSys(cs);
    // The installed solution's residuals are the library's now.
    m_filedResiduals.clear();
    const std::wstring path = m_owner->ProjectCoordSysPath();
    if (!path.empty()) {
        CCoordSysFile file;
        file.Params() = cs;
        if (!file.Write(path, 1)) Warn(file.LastError().empty() ? path : file.LastError());
    }
    SaveAndLog();
    return 1;
}

// Solves the datum shift from earth-centred positions: the measured point on WGS-84 against the
// known point on the local ellipsoid. Every pair takes part, whatever its UseMode.
int CControlLib::CalcSevenPar() {
    if (!m_owner) return 0;
    const CoordSysParams cs = m_owner->CurrentCoordSys();
    SetUpEngine(cs);
    // Blocks are switched off both in m_result and in the engine, because the report draws on both
    // and a leftover block would distort the residuals.
    m_result.seven.used = m_result.plane.used = m_result.fit.mode = m_result.correct.used = 0;
    m_engine.SetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    m_engine.SetPlaneFourPar(0, 0, 0, 0, 0, 0, 0);
    m_engine.SetFitPar(0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_engine.SetCorrectPar(0, 0, 0, 0);
    m_engine.ClearSevenParPairs();

    for (size_t i = 0; i < m_pairs.size(); ++i) {
        const ControlPointPair& p = m_pairs[i];
        double wx, wy, wz;
        // The engine holds one ellipsoid at a time, so it is switched for each side of the pair.
        // Each pass ends on the local one, which the report needs after the loop.
        m_engine.SetEllipsoid(geo::kWgs84A, geo::kWgs84InvF);
        m_engine.BlhToXyz(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                          NumberOf(p.MeasuredHeight), wx, wy, wz);
        m_engine.SetEllipsoid(cs.szdDa, cs.szdDf);
        double b, l, lx, ly, lz;
        m_engine.GridToBlh(cs.nTouYin, NumberOf(p.KnownNorth), NumberOf(p.KnownEast), b, l);
        // The grid conversion gives radians, while BlhToXyz is fed degrees, as on the measured
        // side.
        m_engine.BlhToXyz(b * geo::kRadToDegDms, l * geo::kRadToDegDms, NumberOf(p.KnownHeight), lx, ly, lz);
        if (std::isnan(wx) || std::isnan(lx)) return RefusePair(i, p);
        m_engine.AddSevenParPair(wx, wy, wz, lx, ly, lz);
    }
    if (m_engine.SevenParPairCount() == 0) return 0;
    if (!m_engine.SolveSevenPar()) return 0;

    m_result.seven = m_engine.Seven();
    m_result.seven.used = 1;
    const CGeodesy::SevenPar& s = m_result.seven;
    // Hands the solved block back to the engine so that the report is computed with the shift
    // applied.
    m_engine.SetSevenPar(1, s.dX, s.dY, s.dZ, s.wx, s.wy, s.wz, s.dK);
    if (std::fabs(s.wx) > kMaxPlausibleRotation || std::fabs(s.wy) > kMaxPlausibleRotation ||
        std::fabs(s.wz) > kMaxPlausibleRotation)
        Warn(LoadStringW(kIdsSevenParTooBig));
    // Parameters past what any datum has would give no point at all: after the
    // warning, nothing is offered.
    if (!m_engine.SevenIsUsable()) return 0;
    // Must be taken before ShowReport, which overwrites the residuals in the pairs; a cancelled
    // solution hands these back.
    std::vector<std::pair<double, double>> before = Residuals();
    ShowReport(false);
    if (!AskInstall()) {
        SolutionCancelled(std::move(before));
    } else {
        // Starting from the current system keeps its ellipsoid and projection. The blocks go off
        // first, since PutSevenPar then switches its own block on again.
        CoordSysParams next = cs;
        SwitchOffBlocks(next);
        PutSevenPar(next, m_result.seven);
        Install(next);
    }
    return 1;
}

// The number of used pairs picks the model. One horizontal pair gives a plain shift and two or
// more a four-parameter fit; one or two vertical pairs give a mean height shift and three or more
// a height fit. Four pairs of mode 3 thus give a plane and a height fit, a single one gives a
// correction in all three axes.
int CControlLib::CalcPlaneAndHeightPar() {
    if (!m_owner) return 0;
    const CoordSysParams cs = m_owner->CurrentCoordSys();
    SetUpEngine(cs);
    m_result.seven = SevenParOf(cs);
    m_engine.SetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    if (cs.nSevenPar) {
        const bool keep = MessageBoxW(0, LoadStringW(kIdsSevenParInUse), L"Warning",
                                      MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        // Only OK keeps the datum shift. Otherwise its switch goes off, though the values are
        // still written to the installed system.
        if (keep) {
            const CGeodesy::SevenPar& s = m_result.seven;
            m_engine.SetSevenPar(1, s.dX, s.dY, s.dZ, s.wx, s.wy, s.wz, s.dK);
        } else {
            // Not kept: solve and install without the datum shift.
            m_result.seven.used = 0;
        }
    }
    m_result.plane.used = m_result.fit.mode = m_result.correct.used = 0;
    // Reset whole, not just switched off: the height branch below sets only the switch and the
    // height, so north and east of an earlier solution would be installed along with it.
    m_result.correct = CGeodesy::CorrectPar();
    m_engine.SetPlaneFourPar(0, 0, 0, 0, 0, 0, 0);
    m_engine.SetFitPar(0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_engine.SetCorrectPar(0, 0, 0, 0);
    m_engine.ClearPlanePairs();
    m_engine.ClearHeightPairs();

    size_t horizontal = 0, vertical = 0;
    double firstDn = 0, firstDe = 0, sumDh = 0;
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        const ControlPointPair& p = m_pairs[i];
        // Unused pairs are skipped before the checks, so a bad one does not stop the solution. A
        // used pair must pass them in full, even if it serves for height only.
        if (!p.UsedHorizontally() && !p.UsedVertically()) continue;
        double n, e, h;
        if (!MeasuredGrid(p, n, e, h) || !KnownIsPlace(m_engine, p)) return RefusePair(i, p);
        const double kn = NumberOf(p.KnownNorth), ke = NumberOf(p.KnownEast), kh = NumberOf(p.KnownHeight);
        if (p.UsedHorizontally()) {
            m_engine.AddPlanePair(n, e, kn, ke);
            // Kept for the case that this stays the only horizontal pair.
            if (horizontal == 0) {
                firstDn = kn - n;
                firstDe = ke - e;
            }
            ++horizontal;
        }
        if (p.UsedVertically()) {
            // The height pair is placed at the known grid position, not at the measured one.
            m_engine.AddHeightPair(kn, ke, h, kh);
            sumDh += kh - h;
            ++vertical;
        }
    }

    bool planeMade = false, correctMade = false, fitMade = false;
    if (horizontal == 1) {
        m_result.correct = {1, firstDn, firstDe, 0};
        correctMade = true;
    } else if (horizontal >= 2) {
        if (!m_engine.SolvePlaneFourPar()) return 0;
        const CGeodesy::PlanePar& q = m_engine.Plane();
        // The block lists scale and rotation before the shifts, while SetPlaneFourPar takes the
        // shifts first. All are plain numbers, so a mix-up would compile.
        m_result.plane = {1, q.k, q.rotation, q.northShift, q.eastShift, 0, 0};
        m_engine.SetPlaneFourPar(1, q.northShift, q.eastShift, q.rotation, q.k, 0, 0);
        planeMade = true;
        if (q.k < kMinPlausibleScale || q.k > kMaxPlausibleScale)
            Warn(FormatW(L"%s%.3f,%s", LoadStringW(kIdsFourParScaleIs).c_str(), q.k,
                         LoadStringW(kIdsPleaseCheckIt).c_str()));
        // A scale past what any grid has would give no point at all: after the
        // warning, nothing is offered.
        if (!m_engine.PlaneIsUsable()) return 0;
    }
    if (vertical == 1 || vertical == 2) {
        m_result.correct.used = 1;
        // Differences of 0.02 and 0.04 give a height shift of 0.03. North and east stay as the
        // horizontal branch left them.
        m_result.correct.height = sumDh / static_cast<double>(vertical);
        correctMade = true;
    } else if (vertical >= 3) {
        m_engine.SetFitCounts(3, 6);
        if (!m_engine.SolveFitParams()) return 0;
        m_result.fit = m_engine.Fit();
        m_result.fit.mode = 1;
        const CGeodesy::FitPar& f = m_result.fit;
        m_engine.SetFitPar(1, f.a[0], f.a[1], f.a[2], f.a[3], f.a[4], f.a[5], f.n0, f.e0);
        fitMade = true;
    }
    // Reached when no pair has a use mode that counts.
    if (!planeMade && !correctMade && !fitMade) return 0;

    std::vector<std::pair<double, double>> before = Residuals();
    ShowReport(false);
    if (!AskInstall()) {
        SolutionCancelled(std::move(before));
    } else {
        CoordSysParams next = cs;
        SwitchOffBlocks(next);
        PutSevenPar(next, m_result.seven);
        // Blocks that were not solved stay switched off with their old values.
        if (correctMade) PutCorrectPar(next, m_result.correct);
        if (planeMade) PutPlanePar(next, m_result.plane);
        if (fitMade) PutFitPar(next, m_result.fit);
        Install(next);
    }
    return 1;
}

// Averages known minus computed with all other blocks off, so the installed system has the
// correction as its only block. North differences of 0.01, 0.02 and 0.03 give 0.02.
int CControlLib::CalcCorrectPar() {
    if (!m_owner) return 0;
    const CoordSysParams cs = m_owner->CurrentCoordSys();
    SetUpEngine(cs);
    m_result.seven.used = m_result.plane.used = m_result.fit.mode = 0;
    m_engine.SetSevenPar(0, 0, 0, 0, 0, 0, 0, 0);
    m_engine.SetPlaneFourPar(0, 0, 0, 0, 0, 0, 0);
    m_engine.SetFitPar(0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_engine.SetCorrectPar(0, 0, 0, 0);

    double sn = 0, se = 0, sh = 0;
    size_t horizontal = 0, vertical = 0;
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        const ControlPointPair& p = m_pairs[i];
        if (!p.UsedHorizontally() && !p.UsedVertically()) continue;
        double n, e, h;
        if (!MeasuredGrid(p, n, e, h) || !KnownIsPlace(m_engine, p)) return RefusePair(i, p);
        if (p.UsedHorizontally()) {
            sn += NumberOf(p.KnownNorth) - n;
            se += NumberOf(p.KnownEast) - e;
            ++horizontal;
        }
        if (p.UsedVertically()) {
            sh += NumberOf(p.KnownHeight) - h;
            ++vertical;
        }
    }
    if (horizontal == 0 && vertical == 0) return 0;
    CGeodesy::CorrectPar c{1, 0, 0, 0};
    // Each mean has its own count, and an axis without pairs keeps 0 instead of dividing by zero.
    if (horizontal) {
        c.north = sn / static_cast<double>(horizontal);
        c.east = se / static_cast<double>(horizontal);
    }
    if (vertical) c.height = sh / static_cast<double>(vertical);
    m_result.correct = c;
    std::vector<std::pair<double, double>> before = Residuals();
    ShowReport(false);
    if (!AskInstall()) {
        SolutionCancelled(std::move(before));
    } else {
        CoordSysParams next = cs;
        SwitchOffBlocks(next);
        PutCorrectPar(next, c);
        Install(next);
    }
    return 1;
}

// Unlike the other solvers, this keeps the blocks of the current system and solves only the
// correction, from m_correctPoint instead of the pairs.
int CControlLib::CalcSinglePointCorrect() {
    if (!m_owner) return 0;
    CoordSysParams cs = m_owner->CurrentCoordSys();
    SetUpEngine(cs);
    m_result.seven = SevenParOf(cs);
    m_result.plane = PlaneParOf(cs);
    m_result.fit = FitParOf(cs);
    const CGeodesy::SevenPar& s = m_result.seven;
    const CGeodesy::PlanePar& q = m_result.plane;
    const CGeodesy::FitPar& f = m_result.fit;
    m_engine.SetSevenPar(s.used, s.dX, s.dY, s.dZ, s.wx, s.wy, s.wz, s.dK);
    m_engine.SetPlaneFourPar(q.used, q.northShift, q.eastShift, q.rotation, q.k, q.originNorth, q.originEast);
    m_engine.SetFitPar(f.mode, f.a[0], f.a[1], f.a[2], f.a[3], f.a[4], f.a[5], f.n0, f.e0);
    // The old correction is left out of the computation, so the new one replaces it and is not
    // added to it.
    m_engine.SetCorrectPar(0, 0, 0, 0);

    const ControlPointPair& p = m_correctPoint;
    if (p.UseMode != 1 && p.UseMode != 2 && p.UseMode != 3) return 0;
    double n, e, h;
    if (!MeasuredGrid(p, n, e, h) || !KnownIsPlace(m_engine, p)) return RefusePoint(p.KnownName);
    const CGeodesy::VerticalBlock vertical = CGeodesy::VerticalOf(cs);
    // The vertical adjustment and the fit come off the height first, so the correction takes up
    // only what they leave: known 52.10 against 52.04 gives 0.06.
    if (vertical.used) h = CGeodesy::ApplyVerticalAdjust(vertical, n, e, h, 0);
    if (cs.nNiheMode != 0) h -= CGeodesy::FitHeightAnomaly(f, n, e);
    // Checked again because the adjustment and the fit may have spoilt a height that was finite
    // before.
    if (!std::isfinite(h)) return RefusePoint(p.KnownName);

    // An axis the mode leaves out is installed as 0, not with its former value.
    CGeodesy::CorrectPar c{1, 0, 0, 0};
    if (p.UseMode == 1 || p.UseMode == 3) {
        c.north = NumberOf(p.KnownNorth) - n;
        c.east = NumberOf(p.KnownEast) - e;
    }
    if (p.UseMode == 2 || p.UseMode == 3) c.height = NumberOf(p.KnownHeight) - h;
    m_result.correct = c;
    ShowReport(true);
    // No SwitchOffBlocks here: the other blocks were part of the computation and must stay in
    // force.
    PutCorrectPar(cs, c);
    Install(cs);
    return 1;
}
