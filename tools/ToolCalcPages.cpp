/*
 * The calculator pages take typed or library-picked coordinates, hand them to the plane arithmetic
 * of SurveyCalc and show the answer as text, which can then be saved. Control enters through each
 * page's OnCommand: an edited input blanks the old result, a Find button fills a point from the
 * library, and Cal runs Calculate, which reads its fields through ReadField and stops at the first
 * one refused. On the two pages that produce a point, saving has two steps that share m_result:
 * OfferSave must fill it before the menu opens, because the menu's commands arrive later and write
 * just that record. The offset angle page writes a text report straight from its fields instead.
 */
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
#include "shell/helpers/NumberEntry.h"
#include "tools/SurveyCalc.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/ToolInput.h"
#include "tools/ToolScreenHost.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {
constexpr UINT kStrSaved = 396;
constexpr UINT kStrNotSaved = 397;
constexpr UINT kStrBadNameOrCode = 7400;
constexpr UINT kStrFileNotWritten = 7409;
// The text is a format that takes one field name, as kStrNotAngle's does; a translation has to
// keep the placeholder.
constexpr UINT kStrNotNumber = 7410;
constexpr UINT kStrNotAngle = 7413;
constexpr UINT kStrParallel = 7414;
// This format takes two names, the start and the end of the line at fault.
constexpr UINT kStrSamePoint = 7415;
constexpr UINT kStrNoResult = 437;
// The names of the fields' groups, as the pages label them.
constexpr UINT kStrStart1 = 7420, kStrEnd1 = 7421, kStrStart2 = 7422, kStrEnd2 = 7423;
constexpr UINT kStrStartPoint = 7424, kStrEndPoint = 7425, kStrOffsetPoint = 7426, kStrKnownPoint = 7427;
constexpr UINT kStrOffsetAngle = 7428, kStrOffsetDistance = 7429, kStrResult = 7431;
constexpr wchar_t kWarning[] = L"Warning";

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A packed ddd.mmss angle whose minutes and seconds stay below 60.
bool PackedAngle(double packed)
{
    // The sign is dropped, so -12.3456 is judged like 12.3456: the fraction 0.3456 gives 34.56,
    // that is 34 minutes and 56 seconds. 12.6000 gives 60 minutes and is refused.
    const double a = std::fabs(packed);
    const double minutesAndSeconds = (a - std::floor(a + 1e-12)) * 100;
    // The small addition absorbs binary rounding: 0.29 * 100 comes out just below 29, and a bare
    // floor would read 28 minutes and nearly 100 seconds and refuse a good angle.
    const double m = std::floor(minutesAndSeconds + 1e-9);
    // The margin below 60 works the other way: 60 typed seconds that rounding leaves a hair under
    // 60 are still refused.
    return m < 60 && (minutesAndSeconds - m) * 100 < 60 - 1e-9;
}

std::wstring GroupText(UINT group) { return LoadStringW(group); }
} // namespace

std::wstring LocalStamp(const wchar_t* title)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // The stamp adds no comma of its own. OfferSave puts it in the code of a library record, whose
    // fields are separated by commas, so titles should have none either.
    return FormatW(L"%s %d-%02d-%02d %02d:%02d:%02d", title, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// An empty return means there is nothing to save to; both callers then leave without a message.
std::wstring ChooseSaveFile(CWnd* parent, const wchar_t* pattern, const wchar_t* ext)
{
    CFileDlg files(parent);
    files.AddFilter(pattern);
    files.SetShowAllFiles(true);
    files.SetSaveMode(true);
    files.SetDefaultExt(ext);
    if (files.DoModal() != IDOK)
        return L"";
    // A name of blanks alone trims to empty and so counts as cancelled too.
    return Trimmed(files.GetPathName());
}

BOOL CToolCalcPage::OnEraseBkgnd(DC* dc)
{
    // The main window is pinned again at each background erase; without a host the page just
    // paints.
    if (IToolScreenHost* host = ToolScreenHost())
        host->PinMainWindow();
    return CFormView::OnEraseBkgnd(dc);
}

std::wstring CToolCalcPage::Text(int id) const
{
    // A control the page lacks reads as empty text, so callers can't tell it from a blank field.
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

// The result is false in every case, so a check can be written as "condition || Refuse(...)" and
// returned directly.
bool CToolCalcPage::Refuse(int id, const std::wstring& text)
{
    // The message box is modal, so the focus is set after it closes and the user lands in the
    // field to correct.
    Warn(text);
    if (CWnd* control = GetDlgItem(id))
        control->SetFocus();
    return false;
}

bool CToolCalcPage::ReadNumber(int id, UINT badText, Quantity q, double& value)
{
    // A number past what a double holds is too big, not "no number".
    if (IsTooBigEntry(Text(id)))
        return Refuse(id, TooBigWarning(q));
    // The inner ReadNumber gives its own warning when there is no number, and && then skips the
    // range test, so one bad entry brings up one message. A number out of range has already been
    // written to value when this returns false.
    return ReadNumber(id, badText, value) && (InRange(q, value) || Refuse(id, RangeWarning(q)));
}

bool CToolCalcPage::InRangeOrRefuse(int id, Quantity q)
{
    // Nothing is handed back here: the text is judged by its leading number and stays as typed.
    return LeadingNumberInRange(q, Text(id)) || Refuse(id, RangeWarning(q));
}

bool CToolCalcPage::ReadNumber(int id, UINT badText, double& value)
{
    return ReadNumberText(Text(id), value) || Refuse(id, badText);
}

std::wstring CToolCalcPage::FieldName(const CalcField& field) const
{
    // Angle and distance fields have a null axis and go by the group name alone.
    return field.axis ? GroupText(field.group) + L" " + field.axis : GroupText(field.group);
}

// Reads one whole field as a number. The checks run from blank to too big, not a number, bad angle
// and out of range, and the first that fails decides the message. On refusal value is left
// untouched.
bool CToolCalcPage::ReadField(const CalcField& field, std::optional<double> empty, double& value)
{
    const std::wstring text = Text(field.id);
    const std::wstring name = FieldName(field);
    // The old result goes before the warning appears, so it never stands beside an input that was
    // refused.
    const auto refuse = [&](const std::wstring& why) {
        ClearResult();
        return Refuse(field.id, why);
    };
    // Blanks alone count as empty. Passing no default makes the field compulsory; the pages here
    // pass 0.0.
    if (Trimmed(text).empty()) {
        if (!empty)
            return refuse(FormatW(LoadStringW(kStrNotNumber).c_str(), name.c_str()));
        value = *empty;
        return true;
    }
    if (IsTooBigEntry(text))
        return refuse(TooBigWarning(field.quantity, name));
    const TypedNumber typed = ReadTypedNumber(text);
    // The number must fill the field: "12 " passes, while "12x" leaves "x" after the number and is
    // refused.
    if (typed.kind != TypedNumber::kNumber || !Trimmed(text.substr(typed.length)).empty())
        return refuse(FormatW(LoadStringW(kStrNotNumber).c_str(), name.c_str()));
    if (field.dms && !PackedAngle(typed.value))
        return refuse(FormatW(LoadStringW(kStrNotAngle).c_str(), name.c_str()));
    if (!InRange(field.quantity, typed.value))
        return refuse(RangeWarning(field.quantity, name));
    value = typed.value;
    return true;
}

void CToolCalcPage::NoResult(const std::wstring& why)
{
    ClearResult();
    Warn(why);
}

void CToolCalcPage::SetResultFields(std::vector<int> inputs, std::vector<int> results)
{
    // The two lists must not overlap. Setting an edit's text can raise EN_CHANGE just as typing
    // does, so a result listed as an input would wipe the answer while it is being written.
    m_inputs = std::move(inputs);
    m_results = std::move(results);
}

bool CToolCalcPage::TakeInputChange(WPARAM wParam)
{
    // The low word holds the control and the high word the notification, so callers must pass
    // wParam whole.
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code != EN_CHANGE && code != CBN_SELCHANGE)
        return false;
    // Changes in other controls, such as a point's name, go back to the caller and leave the
    // result standing.
    if (std::find(m_inputs.begin(), m_inputs.end(), id) == m_inputs.end())
        return false;
    ClearResult();
    return true;
}

void CToolCalcPage::ClearResult()
{
    // Fields already blank are skipped, which spares a needless write at each keystroke.
    for (int id : m_results)
        if (!Text(id).empty())
            SetText(id, L"");
}

bool PickLibraryPoint(int plane, int geodetic, int geocentric, CorLibPoint& picked)
{
    CToolCoordinateLibDlg picker;
    picker.SetSelectMode(plane, geodetic, geocentric);
    // Closing with OK but no picked point counts as a cancel, and the caller's point is then
    // unchanged.
    if (picker.DoModal() != IDOK || !picker.m_bPicked)
        return false;
    picked = picker.m_picked;
    return true;
}

void CToolCalcPage::FetchPoint(int nameId, int northId, int eastId, int heightId)
{
    CorLibPoint p;
    // The flags ask for plane points, since the texts go straight into north and east fields. A
    // height id of 0 means the page has no height to fill.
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
    // Below, the menu hangs from the button's lower edge; otherwise its own bottom sits one pixel
    // above that edge and it opens upward over the button.
    if (below)
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, owner);
    else
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.bottom - 1, owner);
}

void CToolCalcPage::OpenSaveMenu(UINT menuId, int buttonId) { PopUpMenuAtButton(this, menuId, buttonId, false); }

void CToolCalcPage::OfferSave(UINT menuId, const wchar_t* codeTitle, int nameId, int northId, int eastId,
                              const std::wstring& height)
{
    // Without a result there is nothing to save, and the key does nothing.
    if (Text(northId).empty() || Text(eastId).empty())
        return;
    // The name becomes a field of a library line.
    if (HasFieldBreakingChars(Text(nameId))) {
        Refuse(nameId, kStrBadNameOrCode);
        return;
    }
    // The record starts fresh, so nothing of an earlier save remains. It takes the texts as
    // displayed, hence coordinates rounded to three decimals.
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
    // Without a host both folder names are empty.
    CCorLib lib(host ? host->Project().strDataFolder : L"", host ? host->Project().strConfigFolder : L"");
    if (lib.AppendPoint(m_result))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrSaved), L"Tip", MB_OK | MB_ICONINFORMATION);
    else
        Warn(LoadStringW(kStrNotSaved) + (lib.LastError().empty() ? L"" : L"\r\n" + MessageOnLines(lib.LastError())));
}

void CToolCalcPage::SaveToFile()
{
    const std::wstring path = ChooseSaveFile(this, L"*.dat", L".dat");
    if (path.empty())
        return;
    // The file gets the same line format as the library, converted to multibyte text.
    if (!AppendRecord(path, WideToMb(FormatCorLibLine(m_result))))
        Warn(kStrFileNotWritten);
}

namespace {
// The order must follow the rows of kPoints: Calculate pairs them by index and takes entries 0 and
// 1 as the first line, 2 and 3 as the second.
constexpr UINT kMeetGroups[4] = {kStrStart1, kStrEnd1, kStrStart2, kStrEnd2};
constexpr UINT kOffsetGroups[3] = {kStrStartPoint, kStrEndPoint, kStrOffsetPoint};

// The north and east fields of a page's points (name, north, east, Find).
template <size_t N>
std::vector<int> CoordinateFields(const int (&points)[N][4])
{
    // Name and Find are left out, so renaming a point keeps the result.
    std::vector<int> fields;
    for (const auto& p : points)
        fields.insert(fields.end(), {p[1], p[2]});
    return fields;
}
} // namespace

void CToolCalMeet::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    // The result's name is not listed, so it survives a new calculation.
    SetResultFields(CoordinateFields(kPoints), {kResultNorth, kResultEast});
}

BOOL CToolCalMeet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // This must come first, since the tests below look at the control alone and ignore the
    // notification code.
    if (TakeInputChange(wParam))
        return TRUE;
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
    // An empty field is 0; anything else must be one number within the grid's range.
    GridPoint p[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadField({kPoints[i][1], kMeetGroups[i], L"N"}, 0.0, p[i].north) ||
            !ReadField({kPoints[i][2], kMeetGroups[i], L"E"}, 0.0, p[i].east))
            return;
    GridPoint crossing;
    const CalcStatus status = IntersectLines(p[0], p[1], p[2], p[3], crossing);
    if (status == CalcStatus::ZeroLengthLine || status == CalcStatus::ZeroLengthSecondLine) {
        // Index 0 names the first line's start and end, index 2 those of the second.
        const int line = status == CalcStatus::ZeroLengthLine ? 0 : 2;
        NoResult(FormatW(LoadStringW(kStrSamePoint).c_str(), GroupText(kMeetGroups[line]).c_str(),
                         GroupText(kMeetGroups[line + 1]).c_str()));
        return;
    }
    // Lines that lie on each other get the same message as parallel ones.
    if (status != CalcStatus::Ok || !AllFinite({crossing.north, crossing.east})) {
        NoResult(LoadStringW(kStrParallel));
        return;
    }
    SetText(kResultNorth, FormatW(L"%.3f", crossing.north));
    SetText(kResultEast, FormatW(L"%.3f", crossing.east));
}

void CToolCalOffsetAngle::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    SetResultFields(CoordinateFields(kPoints), {kAngle, kDistance});
}

BOOL CToolCalOffsetAngle::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (TakeInputChange(wParam))
        return TRUE;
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
        if (!ReadField({kPoints[i][1], kOffsetGroups[i], L"N"}, 0.0, p[i].north) ||
            !ReadField({kPoints[i][2], kOffsetGroups[i], L"E"}, 0.0, p[i].east))
            return;
    double angle = 0, distance = 0;
    // A start equal to the end is the one failure OffsetFromLine reports, so the message can name
    // those two points outright.
    if (OffsetFromLine(p[0], p[1], p[2], angle, distance) != CalcStatus::Ok) {
        NoResult(FormatW(LoadStringW(kStrSamePoint).c_str(), GroupText(kStrStartPoint).c_str(),
                         GroupText(kStrEndPoint).c_str()));
        return;
    }
    SetText(kAngle, FormatDms(angle, 1, 8));
    // With start (0, 0), end (100, 0) and offset point (100, 50), the turn is 90 degrees and the
    // text "50.000m". The unit makes this a text for reading and for the report, not one ReadField
    // would accept.
    SetText(kDistance, FormatW(L"%.3fm", distance));
}

void CToolCalOffsetAngle::SaveReport()
{
    const std::wstring path = ChooseSaveFile(this, L"*.txt", L".txt");
    if (path.empty())
        return;
    std::wstring t[9];
    // Row i is a point and column j its name, north or east, so the end point's north lands in
    // t[4]. The typed texts are cleaned because commas separate them in the report.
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

void CToolCalOffsetPoint::OnInitialUpdate()
{
    CToolCalcPage::OnInitialUpdate();
    // The result's height is a copy of the known point's, so it goes with it.
    SetResultFields({kNorth, kEast, kHeight, kAngle, kDistance}, {kResultNorth, kResultEast, kResultHeight});
}

BOOL CToolCalOffsetPoint::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (TakeInputChange(wParam))
        return TRUE;
    switch (LOWORD(wParam)) {
    case kFind: FetchPoint(kName, kNorth, kEast, kHeight); return TRUE;
    case kCal: Calculate(); return TRUE;
    case kSave: {
        // The height goes into a library line, where it must read as a number.
        double h = 0;
        // The height is checked only when there is a result, as OfferSave does nothing otherwise.
        // The parsed number is dropped and the text itself is saved, so a blank height stays
        // blank; a refused one clears the result.
        if (!Text(kResultNorth).empty() && !ReadField({kResultHeight, kStrResult, L"H", Quantity::kHeight}, 0.0, h))
            return TRUE;
        OfferSave(kSaveMenu, L"Cal OffsetPoint", kResultName, kResultNorth, kResultEast, Text(kResultHeight));
        return TRUE;
    }
    case kSaveToLibrary: SaveToLibrary(); return TRUE;
    case kSaveToFile: SaveToFile(); return TRUE;
    default: return CToolCalcPage::OnCommand(wParam, lParam);
    }
}

void CToolCalOffsetPoint::Calculate()
{
    // An empty field is 0; the angle is packed degrees, minutes and seconds (dd.mmss).
    GridPoint known;
    double height = 0, packed = 0, distance = 0;
    if (!ReadField({kNorth, kStrKnownPoint, L"N"}, 0.0, known.north) ||
        !ReadField({kEast, kStrKnownPoint, L"E"}, 0.0, known.east) ||
        !ReadField({kHeight, kStrKnownPoint, L"H", Quantity::kHeight}, 0.0, height) ||
        !ReadField({kAngle, kStrOffsetAngle, nullptr, Quantity::kAngle, true}, 0.0, packed) ||
        !ReadField({kDistance, kStrOffsetDistance, nullptr, Quantity::kDistance}, 0.0, distance))
        return;
    // PolarPoint needs radians clockwise from north, so the packed angle is converted first:
    // 30.3000 means 30 degrees 30 minutes, not 30.3 degrees. From north 1000, east 2000, an angle
    // of 90 and a distance of 50 give 1000.000 and 2050.000.
    const GridPoint p = PolarPoint(known, ConvertDmsAngle(packed, 1), distance);
    if (!AllFinite({p.north, p.east})) {
        NoResult(LoadStringW(kStrNoResult));
        return;
    }
    SetText(kResultNorth, FormatW(L"%.3f", p.north));
    SetText(kResultEast, FormatW(L"%.3f", p.east));
    // The new point takes the known point's height as a number like its north
    // and east, not the typed text (" 7 ", "-0" or nothing).
    SetText(kResultHeight, FormatW(L"%.3f", height + 0.0));
}

void RegisterToolViews()
{
    // The class records are static, so they stay valid after this function returns, and a second
    // call uses the same ones.
    static const CRuntimeClass meet = MakeRuntimeClass<CToolCalMeet>(L"CToolCalMeet");
    static const CRuntimeClass offset = MakeRuntimeClass<CToolCalOffsetAngle>(L"CToolCalOffsetAngle");
    static const CRuntimeClass polar = MakeRuntimeClass<CToolCalOffsetPoint>(L"CToolCalOffsetPoint");
    RegisterRuntimeClass(meet);
    RegisterRuntimeClass(offset);
    RegisterRuntimeClass(polar);
}
