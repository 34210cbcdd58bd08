#include "tools/ToolCalcPages.h"

#include "datastore/TextHygiene.h"
#include "geodesy/DmsAngle.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RuntimeClass.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/DmsText.h"
#include "tools/SurveyCalc.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/ToolInput.h"
#include "tools/ToolScreenHost.h"

#include <cmath>
#include <initializer_list>

namespace {
constexpr UINT kStrSaved = 396;
constexpr UINT kStrNotSaved = 397;
constexpr UINT kStrBadNameOrCode = 7400;
constexpr UINT kStrFileNotWritten = 7409;
constexpr wchar_t kWarning[] = L"Warning";

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

std::wstring LocalStamp(const wchar_t* title)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return FormatW(L"%s %d-%02d-%02d %02d:%02d:%02d", title, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::wstring ChooseSaveFile(CWnd* parent, const wchar_t* pattern, const wchar_t* ext)
{
    CFileDlg files(parent);
    files.AddFilter(pattern);
    files.SetShowAllFiles(true);
    files.SetSaveMode(true);
    files.SetDefaultExt(ext);
    if (files.DoModal() != IDOK)
        return L"";
    return Trimmed(files.GetPathName());
}

BOOL CToolCalcPage::OnEraseBkgnd(DC* dc)
{
    if (IToolScreenHost* host = ToolScreenHost())
        host->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

std::wstring CToolCalcPage::Text(int id) const
{
    CWnd* control = GetDlgItem(id);
    return control ? control->GetWindowText() : L"";
}

void CToolCalcPage::SetText(int id, const std::wstring& text)
{
    if (CWnd* control = GetDlgItem(id))
        control->SetWindowText(text);
}

void CToolCalcPage::Warn(UINT text) { Warn(LoadStringW(text)); }

void CToolCalcPage::Warn(const std::wstring& text) { MessageBoxW(GetSafeHwnd(), text, kWarning, MB_OK | MB_ICONEXCLAMATION); }

bool CToolCalcPage::Refuse(int id, UINT text) { return Refuse(id, LoadStringW(text)); }

bool CToolCalcPage::Refuse(int id, const std::wstring& text)
{
    Warn(text);
    if (CWnd* control = GetDlgItem(id))
        control->SetFocus();
    return false;
}

bool CToolCalcPage::ReadNumber(int id, UINT badText, Quantity q, double& value)
{
    return ReadNumber(id, badText, value) && (InRange(q, value) || Refuse(id, RangeWarning(q)));
}

bool CToolCalcPage::InRangeOrRefuse(int id, Quantity q)
{
    return LeadingNumberInRange(q, Text(id)) || Refuse(id, RangeWarning(q));
}

bool CToolCalcPage::ReadNumber(int id, UINT badText, double& value)
{
    return ReadNumberText(Text(id), value) || Refuse(id, badText);
}

double CToolCalcPage::Number(int id) const { return _wtof(Text(id).c_str()); }

bool PickLibraryPoint(int plane, int geodetic, int geocentric, CorLibPoint& picked)
{
    CToolCoordinateLibDlg picker;
    picker.SetSelectMode(plane, geodetic, geocentric);
    if (picker.DoModal() != IDOK || !picker.m_bPicked)
        return false;
    picked = picker.m_picked;
    return true;
}

void CToolCalcPage::FetchPoint(int nameId, int northId, int eastId, int heightId)
{
    CorLibPoint p;
    if (!PickLibraryPoint(1, 0, 0, p))
        return;
    SetText(nameId, p.strName);
    SetText(northId, p.strNorthOrLat);
    SetText(eastId, p.strEastOrLon);
    if (heightId)
        SetText(heightId, p.strHeight);
}

void PopUpMenuAtButton(CWnd* owner, UINT menuId, int buttonId, bool below)
{
    CMenu menu;
    CWnd* button = owner->GetDlgItem(buttonId);
    if (!menu.LoadMenu(menuId) || !menu.GetSubMenu(0) || !button)
        return;
    RECT r{};
    button->GetWindowRect(&r);
    if (below)
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, owner);
    else
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.bottom - 1, owner);
}

void CToolCalcPage::OpenSaveMenu(UINT menuId, int buttonId) { PopUpMenuAtButton(this, menuId, buttonId, false); }

void CToolCalcPage::OfferSave(UINT menuId, const wchar_t* codeTitle, int nameId, int northId, int eastId,
                              const std::wstring& height)
{
    if (Text(northId).empty() || Text(eastId).empty())
        return;
    // The name becomes a field of a library line.
    if (HasFieldBreakingChars(Text(nameId))) {
        Refuse(nameId, kStrBadNameOrCode);
        return;
    }
    m_result = CorLibPoint{};
    m_result.nCoordKind = kCorLibPlane;
    m_result.nSource = kSourceCalculate;
    m_result.strName = Text(nameId);
    m_result.strNorthOrLat = Text(northId);
    m_result.strEastOrLon = Text(eastId);
    m_result.strHeight = height;
    m_result.strCode = LocalStamp(codeTitle);
    OpenSaveMenu(menuId, 1096);
}

void CToolCalcPage::SaveToLibrary()
{
    IToolScreenHost* host = ToolScreenHost();
    CCorLib lib(host ? host->Project().strDataFolder : L"", host ? host->Project().strConfigFolder : L"");
    if (lib.AppendPoint(m_result))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrSaved), L"Tip", MB_OK | MB_ICONINFORMATION);
    else
        Warn(kStrNotSaved);
}

void CToolCalcPage::SaveToFile()
{
    const std::wstring path = ChooseSaveFile(this, L"*.dat", L".dat");
    if (path.empty())
        return;
    if (!AppendRecord(path, WideToMb(FormatCorLibLine(m_result))))
        Warn(kStrFileNotWritten);
}

BOOL CToolCalMeet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    for (const auto& p : kPoints)
        if (id == static_cast<UINT>(p[3])) {
            FetchPoint(p[0], p[1], p[2]);
            return TRUE;
        }
    switch (id) {
    case kCal: Calculate(); return TRUE;
    case kSave: OfferSave(kSaveMenu, L"Cal Meet", kResultName, kResultNorth, kResultEast, L""); return TRUE;
    case kSaveToLibrary: SaveToLibrary(); return TRUE;
    case kSaveToFile: SaveToFile(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolCalMeet::Calculate()
{
    GridPoint p[4];
    for (int i = 0; i < 4; ++i)
        if (!InRangeOrRefuse(kPoints[i][1], Quantity::kGridCoordinate) ||
            !InRangeOrRefuse(kPoints[i][2], Quantity::kGridCoordinate))
            return;
    for (int i = 0; i < 4; ++i)
        p[i] = {Number(kPoints[i][1]), Number(kPoints[i][2])};
    // Lines that do not cross once give no result, and the page says nothing.
    GridPoint crossing;
    if (!AllFinite({p[0].north, p[0].east, p[1].north, p[1].east, p[2].north, p[2].east, p[3].north, p[3].east}) ||
        IntersectLines(p[0], p[1], p[2], p[3], crossing) != CalcStatus::Ok)
        return;
    SetText(kResultNorth, FormatW(L"%.3f", crossing.north));
    SetText(kResultEast, FormatW(L"%.3f", crossing.east));
}

BOOL CToolCalOffsetAngle::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    for (const auto& p : kPoints)
        if (id == static_cast<UINT>(p[3])) {
            FetchPoint(p[0], p[1], p[2]);
            return TRUE;
        }
    switch (id) {
    case kCal: Calculate(); return TRUE;
    case kSave: SaveReport(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolCalOffsetAngle::Calculate()
{
    GridPoint p[3];
    for (int i = 0; i < 3; ++i)
        if (!InRangeOrRefuse(kPoints[i][1], Quantity::kGridCoordinate) ||
            !InRangeOrRefuse(kPoints[i][2], Quantity::kGridCoordinate))
            return;
    for (int i = 0; i < 3; ++i)
        p[i] = {Number(kPoints[i][1]), Number(kPoints[i][2])};
    // A line without length gives no result, and the page says nothing.
    double angle = 0, distance = 0;
    if (!AllFinite({p[0].north, p[0].east, p[1].north, p[1].east, p[2].north, p[2].east}) ||
        OffsetFromLine(p[0], p[1], p[2], angle, distance) != CalcStatus::Ok)
        return;
    SetText(kAngle, FormatDms(angle, 1, 8));
    SetText(kDistance, FormatW(L"%.3fm", distance));
}

void CToolCalOffsetAngle::SaveReport()
{
    const std::wstring path = ChooseSaveFile(this, L"*.txt", L".txt");
    if (path.empty())
        return;
    std::wstring t[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i * 3 + j] = CleanFieldText(Text(kPoints[i][j]));
    const std::wstring report =
        FormatW(L"Cal OffsetAngle-%s\r\nStart:%s,%s,%s,\r\nEnd:%s,%s,%s,\r\nOffset:%s,%s,%s,\r\nAngle:%s\r\nDistance:%s\r\n",
                LocalStamp(L"Cal OffsetAngle").c_str(), t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(),
                t[4].c_str(), t[5].c_str(), t[6].c_str(), t[7].c_str(), t[8].c_str(), Text(kAngle).c_str(),
                Text(kDistance).c_str());
    if (!AppendRecord(path, WideToMb(report)))
        Warn(kStrFileNotWritten);
}

BOOL CToolCalOffsetPoint::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kFind: FetchPoint(kName, kNorth, kEast, kHeight); return TRUE;
    case kCal: Calculate(); return TRUE;
    case kSave:
        OfferSave(kSaveMenu, L"Cal OffsetPoint", kResultName, kResultNorth, kResultEast, Text(kResultHeight));
        return TRUE;
    case kSaveToLibrary: SaveToLibrary(); return TRUE;
    case kSaveToFile: SaveToFile(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolCalOffsetPoint::Calculate()
{
    // Every field reads as the number it begins with, an empty one as 0; the
    // angle is packed degrees, minutes and seconds (dd.mmss).
    if (!InRangeOrRefuse(kNorth, Quantity::kGridCoordinate) || !InRangeOrRefuse(kEast, Quantity::kGridCoordinate) ||
        !InRangeOrRefuse(kAngle, Quantity::kAngle) || !InRangeOrRefuse(kDistance, Quantity::kDistance))
        return;
    const GridPoint known{Number(kNorth), Number(kEast)};
    const double packed = Number(kAngle), distance = Number(kDistance);
    if (!AllFinite({known.north, known.east, packed, distance}))
        return;
    const GridPoint p = PolarPoint(known, ConvertDmsAngle(packed, 1), distance);
    if (!AllFinite({p.north, p.east}))
        return;
    SetText(kResultNorth, FormatW(L"%.3f", p.north));
    SetText(kResultEast, FormatW(L"%.3f", p.east));
    SetText(kResultHeight, Text(kHeight));
}

void RegisterToolViews()
{
    static const CRuntimeClass meet = MakeRuntimeClass<CToolCalMeet>(L"CToolCalMeet");
    static const CRuntimeClass offset = MakeRuntimeClass<CToolCalOffsetAngle>(L"CToolCalOffsetAngle");
    static const CRuntimeClass polar = MakeRuntimeClass<CToolCalOffsetPoint>(L"CToolCalOffsetPoint");
    RegisterRuntimeClass(meet);
    RegisterRuntimeClass(offset);
    RegisterRuntimeClass(polar);
}
