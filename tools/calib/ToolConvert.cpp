/*
 * Takes a WGS-84 point from the page's fields, converts it into the current local system and
 * offers the result for saving. Convert reads the source by its kind, runs ConvertPoint on the
 * page's own engine and writes the target texts; Save packs those texts into m_result and opens
 * the save menu, whose choices come back through OnCommand. The two kind combos steer labels,
 * reading and formatting, so a change of either clears the result. RegisterCalibViews, at the end,
 * registers this page and the two other calibration pages.
 */
#include "tools/calib/ToolConvert.h"

#include "datastore/TextHygiene.h"
#include "platform/base/Resources.h"
#include "platform/ui/ComboBox.h"
#include "tools/ToolInput.h"
#include "platform/ui/RuntimeClass.h"
#include "tools/calib/CalibHost.h"
#include "tools/calib/CalibPages.h"
#include "tools/calib/CoordConvert.h"
#include "tools/calib/ToolControlLib.h"
#include "tools/calib/ToolCorrectGuide.h"

namespace {
constexpr UINT kStrBadNameOrCode = 7400;
constexpr UINT kStrNoResult = 437;
constexpr UINT kStrSource = 7430;

// Rows are indexed by ConvertKind and columns by field. ReadSource cuts the last character to name
// a field in its warnings, so each label must end in its colon: "B:" gives "B".
const wchar_t* const kLabels[3][3] = {{L"x:", L"y:", L"h:"}, {L"B:", L"L:", L"H:"}, {L"X:", L"Y:", L"Z:"}};
} // namespace

void CToolConvert::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kSourceKind)))
        combo->SetCurSel(kConvertGeodetic);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kTargetKind)))
        combo->SetCurSel(kConvertPlane);
    SetLabels();
    SetResultFields({kSource[0], kSource[1], kSource[2]}, {kTarget[0], kTarget[1], kTarget[2]});
}

int CToolConvert::Kind(int combo) const
{
    auto* box = static_cast<CComboBox*>(GetDlgItem(combo));
    const int kind = box ? box->GetCurSel() : 0;
    // An empty combo selection is -1; it falls back to plane, which keeps the value a valid row of
    // kLabels.
    return kind >= kConvertPlane && kind <= kConvertGeocentric ? kind : kConvertPlane;
}

void CToolConvert::SetLabels()
{
    for (int i = 0; i < 3; ++i) {
        SetText(kSourceLabels[i], kLabels[Kind(kSourceKind)][i]);
        SetText(kTargetLabels[i], kLabels[Kind(kTargetKind)][i]);
    }
}

BOOL CToolConvert::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The notification code is checked as well, because a combo sends the same id when it is
    // merely opened or focused.
    if ((id == kSourceKind || id == kTargetKind) && HIWORD(wParam) == CBN_SELCHANGE) {
        SetLabels();
        ClearResult();  // a result in the other form, or of the other kind of source
        return TRUE;
    }
    if (TakeInputChange(wParam))
        return TRUE;
    switch (id) {
    case kFind: Find(); return TRUE;
    case kConvert: Convert(); return TRUE;
    case kSave: Save(); return TRUE;
    case kSaveToLibrary: SaveToLibrary(); return TRUE;
    case kSaveToFile: SaveToFile(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolConvert::Find()
{
    const int kind = Kind(kSourceKind);
    CorLibPoint p;
    // The three flags ask for plane, geodetic and geocentric points, so only the one matching the
    // source's kind is set.
    if (!PickLibraryPoint(kind == kConvertPlane, kind == kConvertGeodetic, kind == kConvertGeocentric, p))
        return;
    SetText(kSourceName, p.strName);
    SetText(kSource[0], p.strNorthOrLat);
    SetText(kSource[1], p.strEastOrLon);
    SetText(kSource[2], p.strHeight);
}

bool CToolConvert::ReadSource(int kind, double value[3])
{
    // Each field named by the label it has for the source's kind ("Source B").
    const bool geodetic = kind == kConvertGeodetic;
    const Quantity first = geodetic ? Quantity::kLatitude : Quantity::kGridCoordinate;
    const Quantity second = geodetic ? Quantity::kLongitude : Quantity::kGridCoordinate;
    // A geocentric source's third number is Z, not a height.
    const Quantity third = kind == kConvertGeocentric ? Quantity::kGridCoordinate : Quantity::kHeight;
    const Quantity quantities[3] = {first, second, third};
    // Fields are read in order and the first bad one ends the reading. For a geodetic source the
    // first two values are then replaced by degrees: a typed 30.3000 means 30 degrees 30 minutes
    // and ends as 30.5.
    for (int i = 0; i < 3; ++i) {
        const std::wstring label = kLabels[kind][i];
        const std::wstring axis = label.substr(0, label.size() - 1);
        if (!ReadField({kSource[i], kStrSource, axis.c_str(), quantities[i], geodetic && i < 2}, std::nullopt, value[i]))
            return false;
    }
    // Packed ddd.mmss to degrees.
    return !geodetic || (ReadDmsText(Text(kSource[0]), 90, value[0]) && ReadDmsText(Text(kSource[1]), 360, value[1]));
}

void CToolConvert::Convert()
{
    SetLabels();
    const int sourceKind = Kind(kSourceKind), targetKind = Kind(kTargetKind);
    double source[3] = {}, target[3] = {};
    if (!ReadSource(sourceKind, source))
        return;
    ICalibHost* host = CalibHost();
    // Without a host the default system is used, so the page still converts. The system is fetched
    // at each press, so a change made elsewhere counts from the next conversion.
    const CoordSysParams cs = host ? host->CurrentCoordSys() : DefaultCoordSysParams();
    if (!ConvertPoint(m_engine, cs, sourceKind, source, targetKind, target)) {
        NoResult(LoadStringW(kStrNoResult));
        return;
    }
    std::wstring texts[3];
    FormatConverted(targetKind, target, texts);
    for (int i = 0; i < 3; ++i)
        SetText(kTarget[i], texts[i]);
    // The source's name is carried over only into an empty field, so a name typed for the result
    // is kept.
    if (!Text(kSourceName).empty() && Text(kTargetName).empty())
        SetText(kTargetName, Text(kSourceName));
}

void CToolConvert::Save()
{
    // Without both of the first two values there is no result to save; the third may be empty.
    if (Text(kTarget[0]).empty() || Text(kTarget[1]).empty())
        return;
    // The name becomes a field of a library line.
    if (HasFieldBreakingChars(Text(kTargetName))) {
        Refuse(kTargetName, kStrBadNameOrCode);
        return;
    }
    m_result = CorLibPoint{};
    // The combo can be trusted to give the kind of the shown texts, because changing it clears
    // them.
    m_result.nCoordKind = Kind(kTargetKind);
    m_result.nSource = kSourceCalculate;
    m_result.strName = Text(kTargetName);
    m_result.strNorthOrLat = Text(kTarget[0]);
    m_result.strEastOrLon = Text(kTarget[1]);
    m_result.strHeight = Text(kTarget[2]);
    m_result.strCode = LocalStamp(L"Cal Convert");
    // Opened last, when m_result is complete.
    OpenSaveMenu(kSaveMenu, kSave);
}

void RegisterCalibViews()
{
    // Static, so that the records last as long as the program and not just for this call.
    static const CRuntimeClass convert = MakeRuntimeClass<CToolConvert>(L"CToolConvert");
    static const CRuntimeClass control = MakeRuntimeClass<CToolControlLib>(L"CToolControlLib");
    static const CRuntimeClass correct = MakeRuntimeClass<CToolCorrectGuide>(L"CToolCorrectGuide");
    RegisterRuntimeClass(convert);
    RegisterRuntimeClass(control);
    RegisterRuntimeClass(correct);
}
