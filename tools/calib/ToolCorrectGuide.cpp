/*
 * Corrects the local system from a single known/measured pair. Refresh fills the page from the
 * host: the parameter blocks in use and the library's m_correctPoint. The measured side can be
 * filled from the receiver, the coordinate library or the base station. Apply checks the fields
 * through Accept, stores them as m_correctPoint and has the library solve, and a success leads
 * back to Refresh. The pair travels as text all the way, so Accept must turn down whatever can't
 * be read as a number.
 */
#include "tools/calib/ToolCorrectGuide.h"

#include "datastore/TextHygiene.h"
#include "geodesy/ControlLib.h"
#include "geodesy/GeoConstants.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/ComboBox.h"
#include "shell/helpers/DmsText.h"
#include "shell/helpers/NumberEntry.h"
#include "tools/ToolInput.h"
#include "tools/calib/CalibHost.h"
#include "tools/calib/ControlLibDlgs.h"

#include <cmath>

namespace {
constexpr UINT kStrSeven = 432;
constexpr UINT kStrFour = 433;
constexpr UINT kStrVertical = 434;
constexpr UINT kStrFit = 435;
constexpr UINT kStrCorrect = 436;
constexpr UINT kStrMissing = 437;
constexpr UINT kStrBadName = 7400;
constexpr UINT kStrBadNorth = 7401;
constexpr UINT kStrBadEast = 7402;
constexpr UINT kStrBadLatitude = 7403;
constexpr UINT kStrBadLongitude = 7404;
constexpr UINT kStrBadHeight = 7405;

// A height as typed or as filled in with its unit ("12.345m").
bool HeightText(const std::wstring& text)
{
    std::wstring t = Trimmed(text);
    // A height may be left out, so an empty text passes.
    if (t.empty())
        return true;
    // One trailing "m" is dropped before the number is read, so "12.345m" is checked as 12.345.
    // Trimming comes first, or a blank after the unit would hide it.
    if (t.back() == L'm')
        t.pop_back();
    double v = 0;
    return ReadNumberText(t, v);
}
} // namespace

void CToolCorrectGuide::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    Refresh();
}

void CToolCorrectGuide::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CToolCalcPage::OnActivateView(activate, activateView, deactiveView);
    if (activate)
        Refresh();
}

void CToolCorrectGuide::Refresh()
{
    ICalibHost* host = CalibHost();
    if (!host)
        return;
    const CoordSysParams cs = host->CurrentCoordSys();
    // Only blocks whose flag is set are named, so a system that uses none leaves the field empty.
    std::wstring text;
    if (cs.nSevenPar)
        text += LoadStringW(kStrSeven) + L"\r\n";
    if (cs.nDifang)
        text += LoadStringW(kStrFour) + L",";
    if (cs.VerParUsed)
        text += LoadStringW(kStrVertical) + L"\r\n";
    if (cs.nNiheMode)
        text += LoadStringW(kStrFit) + L",";
    if (cs.UseNum)
        text += LoadStringW(kStrCorrect);
    SetText(kCurrentPar, text);
    // The fields are overwritten from the library at each activation, so entries that were not
    // applied are replaced by the stored point.
    const ControlPointPair& p = host->ControlLib().m_correctPoint;
    SetText(kKnownName, p.KnownName);
    SetText(kKnownNorth, p.KnownNorth);
    SetText(kKnownEast, p.KnownEast);
    SetText(kKnownHeight, p.KnownHeight);
    SetText(kMeasuredName, p.MeasuredName);
    SetText(kLatitude, p.MeasuredLatitude);
    SetText(kLongitude, p.MeasuredLongitude);
    SetText(kMeasuredHeight, p.MeasuredHeight);
    // A stored mode outside 0 to 3 selects entry 0, so the combo isn't given an index beyond the
    // known modes.
    if (auto* type = static_cast<CComboBox*>(GetDlgItem(kType)))
        type->SetCurSel(p.UseMode >= 0 && p.UseMode <= 3 ? p.UseMode : 0);
}

BOOL CToolCorrectGuide::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kFindMeasured: FindMeasured(); return TRUE;
    case kFindKnown: FetchPoint(kKnownName, kKnownNorth, kKnownEast, kKnownHeight); return TRUE;
    case kGetCurrent: FromReceiver(); return TRUE;
    case kGetFromLibrary: FromLibrary(); return TRUE;
    case kGetBase: FromBase(); return TRUE;
    case kApply: Apply(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolCorrectGuide::FindMeasured()
{
    double x, y, z;
    ICalibHost* host = CalibHost();
    // Only the answer matters here, the coordinates are not used: it decides whether the menu
    // offers the base station.
    const bool base = host && host->BaseStationXyz(x, y, z);
    PopUpMenuAtButton(this, base ? kMenuWithBase : kMenuNoBase, kFindMeasured, true);
}

void CToolCorrectGuide::FromReceiver()
{
    // The capture works on copies of the present texts, and the fields are written only when it
    // succeeds, so a cancelled capture changes nothing on the page.
    std::wstring latitude = Text(kLatitude), longitude = Text(kLongitude), height = Text(kMeasuredHeight);
    if (!CaptureMeasuredPoint(this, latitude, longitude, height))
        return;
    SetText(kLatitude, latitude);
    SetText(kLongitude, longitude);
    SetText(kMeasuredHeight, height);
}

void CToolCorrectGuide::FromLibrary()
{
    CorLibPoint p;
    // Asks for geodetic points only, as the measured side is held as latitude and longitude.
    if (!PickLibraryPoint(0, 1, 0, p))
        return;
    SetText(kMeasuredName, p.strName);
    SetText(kLatitude, p.strNorthOrLat);
    SetText(kLongitude, p.strEastOrLon);
    SetText(kMeasuredHeight, p.strHeight);
}

void CToolCorrectGuide::FromBase()
{
    ICalibHost* host = CalibHost();
    double x, y, z;
    // Asked again, since the base position may have gone while the menu was open.
    if (!host || !host->BaseStationXyz(x, y, z))
        return;
    // A separate engine with nothing but the WGS-84 ellipsoid set: the measured side has to stay
    // WGS-84, free of the parameters of the current system.
    CGeodesy wgs;
    wgs.SetEllipsoid(geo::kWgs84A, geo::kWgs84InvF);
    double b, l, h;
    wgs.XyzToBlh(x, y, z, b, l, h);
    // A base position that is no place fills in nothing.
    if (std::isnan(b)) {
        Warn(kStrMissing);
        return;
    }
    const SolutionRecord& s = host->Solution();
    // The name carries the local time of the current solution. Hours and minutes are padded but
    // seconds are not: 9:05 and 3.2 seconds gives "09:05:3.20".
    SetText(kMeasuredName, FormatW(L"Base %d-%d-%d %02d:%02d:%.2f", s.localYear, s.localMonth, s.localDay, s.localHour,
                                   s.localMinute, s.localSecond));
    SetText(kLatitude, FormatDms(b * geo::kRadToDeg, 0, 6));
    SetText(kLongitude, FormatDms(l * geo::kRadToDeg, 0, 6));
    // Written with its unit, which HeightText allows for when the field is checked.
    SetText(kMeasuredHeight, FormatW(L"%.3fm", h));
}

bool CToolCorrectGuide::Accept()
{
    // Both horizontal positions are required. Blanks count as empty, and this comes first so that
    // a missing value gets its own message and not the one for a bad number.
    if (Trimmed(Text(kKnownNorth)).empty() || Trimmed(Text(kKnownEast)).empty() || Trimmed(Text(kLatitude)).empty() ||
        Trimmed(Text(kLongitude)).empty()) {
        Warn(kStrMissing);
        return false;
    }
    // Only receives the parsed numbers so that the readers can judge the text; the values are not
    // kept.
    double v = 0;
    // A name becomes a field of a library line, so characters that would split the line are
    // refused.
    if (HasFieldBreakingChars(Text(kKnownName)))
        return Refuse(kKnownName, kStrBadName);
    if (HasFieldBreakingChars(Text(kMeasuredName)))
        return Refuse(kMeasuredName, kStrBadName);
    if (!ReadNumber(kKnownNorth, kStrBadNorth, Quantity::kGridCoordinate, v) ||
        !ReadNumber(kKnownEast, kStrBadEast, Quantity::kGridCoordinate, v))
        return false;
    if (!ReadDmsText(Text(kLatitude), 90, v))
        return Refuse(kLatitude, kStrBadLatitude);
    if (!ReadDmsText(Text(kLongitude), 360, v))
        return Refuse(kLongitude, kStrBadLongitude);
    // The order picks the message: too big, then unreadable, then out of range. An empty height
    // passes HeightText.
    for (int id : {kKnownHeight, kMeasuredHeight}) {
        // The same rule as north and east: a number past what a double holds is too big.
        if (IsTooBigEntry(Text(id)))
            return Refuse(id, TooBigWarning(Quantity::kHeight));
        if (!HeightText(Text(id)))
            return Refuse(id, kStrBadHeight);
        if (!InRangeOrRefuse(id, Quantity::kHeight))
            return false;
    }
    return true;
}

void CToolCorrectGuide::Apply()
{
    ICalibHost* host = CalibHost();
    if (!host || !Accept())
        return;
    ControlPointPair p;
    // The texts go in as typed, a height with its "m" included.
    p.KnownName = Text(kKnownName), p.KnownNorth = Text(kKnownNorth), p.KnownEast = Text(kKnownEast);
    p.KnownHeight = Text(kKnownHeight);
    p.MeasuredName = Text(kMeasuredName), p.MeasuredLatitude = Text(kLatitude), p.MeasuredLongitude = Text(kLongitude);
    p.MeasuredHeight = Text(kMeasuredHeight);
    auto* type = static_cast<CComboBox*>(GetDlgItem(kType));
    p.UseMode = type ? type->GetCurSel() : 0;
    CControlLib& lib = host->ControlLib();
    CControlLib::Action action(lib);
    // Must be set before the solution, which takes no arguments and so has to find its point in
    // the library.
    lib.m_correctPoint = p;
    // On success the page is reloaded to show the parameters now in use. On failure the entries
    // stay in the fields, ready to be changed and applied again.
    if (lib.CalcSinglePointCorrect())
        Refresh();
}
