/*
 * Measures how well the current solution fits the control pairs and words the result for the
 * report screen. ComputeReport sends each measured point through the engine, then applies the
 * correction and the height fit from m_result, so a solver must fill both the engine and m_result
 * before it calls ShowReport. The residuals are stored back into m_pairs, which is why solvers
 * that can be cancelled copy the old ones first.
 */
#include <algorithm>
#include <cmath>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"

std::vector<std::wstring> CControlLib::ComputeReport(bool applyCurrentVertical) {
    // Pass true only when the current system's vertical adjustment stays in force: the
    // single-point correction keeps it, while the other solvers install a system with that block
    // switched off.
    CGeodesy::VerticalBlock vertical;
    if (applyCurrentVertical && m_owner) vertical = CGeodesy::VerticalOf(m_owner->CurrentCoordSys());
    const std::wstring hCaption = LoadStringW(kIdsHResidual), vCaption = LoadStringW(kIdsVResidual);

    std::vector<std::wstring> lines;
    bool anyH = false, anyV = false;
    double hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    int number = 0;
    for (ControlPointPair& p : m_pairs) {
        double north, east, h;
        m_engine.Wgs84ToLocalGrid(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                                  NumberOf(p.MeasuredHeight), north, east, h);
        if (vertical.used) h = CGeodesy::ApplyVerticalAdjust(vertical, north, east, h, 0);
        if (m_result.correct.used) {
            north += m_result.correct.north;
            east += m_result.correct.east;
            h += m_result.correct.height;
        }
        if (m_result.fit.mode != 0) h -= CGeodesy::FitHeightAnomaly(m_result.fit, north, east);
        // Residuals are computed minus known. With dn 0.003 and de 0.004 the horizontal one is
        // 0.005 and has no sign; the vertical one keeps its sign.
        const double dn = north - NumberOf(p.KnownNorth), de = east - NumberOf(p.KnownEast);
        p.HorizontalResidual = std::sqrt(dn * dn + de * de);
        p.VerticalResidual = h - NumberOf(p.KnownHeight);
        // A pair the system cannot place (one that took no part) has no
        // residual: the file keeps 0 for it, as for a pair never solved.
        if (!std::isfinite(p.HorizontalResidual)) p.HorizontalResidual = 0;
        if (!std::isfinite(p.VerticalResidual)) p.VerticalResidual = 0;

        // Pairs that take no part are counted too, so #03 is the third pair of the library.
        ++number;
        const wchar_t* name = p.KnownName.c_str();
        switch (p.UseMode) {
        case 3:
            lines.push_back(FormatW(L"#%02d,%-10s,%s:%10.4fm,%s:%10.4fm", number, name, hCaption.c_str(),
                                    p.HorizontalResidual, vCaption.c_str(), p.VerticalResidual));
            break;
        case 1:
            lines.push_back(FormatW(L"#%02d,%-10s,%s:%10.4fm,%s:          NULL", number, name, hCaption.c_str(),
                                    p.HorizontalResidual, vCaption.c_str()));
            break;
        case 2:
            lines.push_back(FormatW(L"#%02d,%-10s,%s:          NULL,%s:%10.4fm", number, name, hCaption.c_str(),
                                    vCaption.c_str(), p.VerticalResidual));
            break;
        default: lines.push_back(FormatW(L"#%02d,%-10s", number, name)); break;
        }
        if (p.UsedHorizontally()) {
            // The first used pair seeds the range; starting from 0 would pull the minimum down to
            // 0.
            hMin = anyH ? std::min(hMin, p.HorizontalResidual) : p.HorizontalResidual;
            hMax = anyH ? std::max(hMax, p.HorizontalResidual) : p.HorizontalResidual;
            anyH = true;
        }
        if (p.UsedVertically()) {
            vMin = anyV ? std::min(vMin, p.VerticalResidual) : p.VerticalResidual;
            vMax = anyV ? std::max(vMax, p.VerticalResidual) : p.VerticalResidual;
            anyV = true;
        }
    }
    std::vector<std::wstring> head;
    if (anyH) head.push_back(FormatW(L"%s:%.4fm~%.4fm,", hCaption.c_str(), hMin, hMax));
    if (anyV) head.push_back(FormatW(L"%s:%.4fm~%.4fm", vCaption.c_str(), vMin, vMax));
    // The ranges are known only after the loop but are shown first.
    lines.insert(lines.begin(), head.begin(), head.end());
    return lines;
}

void CControlLib::ShowReport(bool applyCurrentVertical) {
    const std::vector<std::wstring> lines = ComputeReport(applyCurrentVertical);
    if (m_owner) m_owner->ShowReport(lines, m_result);
}
