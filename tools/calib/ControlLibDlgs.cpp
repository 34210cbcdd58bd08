/*
 * Runs the entry of control-point pairs, each a known grid point matched with a measured latitude
 * and longitude, and shows and saves the report of a calculation. The measured side comes from
 * typing, the point library or a receiver capture. For a capture, the calibration host sends
 * solutions to the capture dialog, which gathers those that pass its checks, averages them into
 * its text boxes and hands the texts back; the antenna height is then taken off. Coordinates
 * travel as text and are checked as numbers when the pair dialog is confirmed.
 */
#include "tools/calib/ControlLibDlgs.h"

#include "datastore/TextHygiene.h"
#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"
#include "geodesy/screens/CorSysParDlgs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListBox.h"
#include "receiver/ReceiverMessages.h"
#include "shell/controls/AntennaHeightDlg.h"
#include "shell/helpers/DmsText.h"
#include "shell/settings/ParamFile.h"
#include "tools/ToolCalcPages.h"
#include "tools/ToolInput.h"
#include "tools/calib/CalibHost.h"

#include <cmath>
#include <cwchar>
#include <tuple>

namespace {
// String ids: the kStrBad ones go to Refuse together with the entry at fault, the rest are loaded
// as text for boxes and labels.
constexpr UINT kStrBadName = 7400;
constexpr UINT kStrBadNorth = 7401;
constexpr UINT kStrBadEast = 7402;
constexpr UINT kStrBadLatitude = 7403;
constexpr UINT kStrBadLongitude = 7404;
constexpr UINT kStrBadHeight = 7405;
constexpr UINT kStrFileNotWritten = 7409;
constexpr UINT kStrNoResult = 437;  // "Calculate Coordinate is Wrong, Please Input Again!"
constexpr UINT kStrReceive = 470;
constexpr UINT kStrUsed = 471;
constexpr UINT kStrStop = 472;
constexpr UINT kStrStart = 473;
// A residual equal to the limit is still taken.
constexpr double kLimitSlack = 0.0001;

// A null owner is allowed: the box then has no owner window.
void Warn(CWnd* owner, UINT text)
{
    MessageBoxW(owner ? owner->GetSafeHwnd() : HWND{0}, LoadStringW(text), L"Warning", MB_OK | MB_ICONEXCLAMATION);
}

// The number at the start of a text ("2.5m" gives 2.5, "No Count" 0).
double LeadingNumber(const std::wstring& text) { return std::wcstod(Trimmed(text).c_str(), nullptr); }
} // namespace

// ---------------------------------------------------------------- report

BOOL CToolControlLibReportDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // m_lines and m_blocks must be filled before the dialog opens, since the list and the button
    // states are set only here.
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kList))) {
        list->SetHorizontalExtent(1000);
        for (const std::wstring& line : m_lines)
            list->AddString(line);
    }
    // A block that is not in use gets a disabled button. The height fit is marked by its mode, the
    // other three by their used flag.
    const std::pair<int, bool> buttons[] = {{kSeven, m_blocks.seven.used != 0},
                                            {kFour, m_blocks.plane.used != 0},
                                            {kHeight, m_blocks.fit.mode != 0},
                                            {kCorrect, m_blocks.correct.used != 0}};
    for (const auto& [id, on] : buttons)
        if (CWnd* b = GetDlgItem(id))
            b->EnableWindow(on);
    return TRUE;
}

BOOL CToolControlLibReportDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (const int id = LOWORD(wParam)) {
    case kSeven:
    case kFour:
    case kHeight:
    case kCorrect: ShowBlock(id); return TRUE;
    case kSave: Save(); return TRUE;
    default: return CContentDialog::OnCommand(wParam, lParam);
    }
}

// Copies one parameter block into its own dialog with m_bEditable at 0. Nothing is read back after
// DoModal, so the report's values stay as they were, however the dialog is closed.
void CToolControlLibReportDlg::ShowBlock(int button) const
{
    // This method is const, but a dialog's parent must be a non-const CWnd.
    CWnd* self = const_cast<CToolControlLibReportDlg*>(this);
    switch (button) {
    case kSeven: {
        CConfigCorSysSevenParDlg d(self);
        const CGeodesy::SevenPar& s = m_blocks.seven;
        d.m_nUsed = s.used;
        d.m_dx = s.dX, d.m_dy = s.dY, d.m_dz = s.dZ, d.m_rx = s.wx, d.m_ry = s.wy, d.m_rz = s.wz, d.m_scale = s.dK;
        d.m_bEditable = 0;
        d.DoModal();
        break;
    }
    case kFour: {
        CConfigCorSysPlanParDlg d(self);
        const CGeodesy::PlanePar& p = m_blocks.plane;
        d.m_nUsed = p.used;
        d.m_dx = p.northShift, d.m_dy = p.eastShift, d.m_rotation = p.rotation, d.m_scale = p.k;
        d.m_originX = p.originNorth, d.m_originY = p.originEast;
        d.m_bEditable = 0;
        d.DoModal();
        break;
    }
    case kHeight: {
        CConfigCorSysNiheParDlg d(self);
        const CGeodesy::FitPar& f = m_blocks.fit;
        d.m_nUsed = f.mode;
        for (int i = 0; i < 6; ++i)
            d.m_a[i] = f.a[i];
        d.m_n0 = f.n0, d.m_e0 = f.e0;
        d.m_bEditable = 0;
        d.DoModal();
        break;
    }
    // OnCommand passes just four ids here, so the default case stands for kCorrect.
    default: {
        CConfigCorSysCorrectParDlg d(self);
        const CGeodesy::CorrectPar& c = m_blocks.correct;
        d.m_nUsed = c.used;
        d.m_north = c.north, d.m_east = c.east, d.m_height = c.height;
        d.m_bEditable = 0;
        d.DoModal();
        break;
    }
    }
}

// Builds the whole report in memory: heading, time stamp, the names of the blocks in use, then
// m_lines in order. Parameter values are not taken from m_blocks, so they appear only where
// m_lines holds them.
std::wstring CToolControlLibReportDlg::ReportText(const std::wstring& stamp) const
{
    std::wstring blocks;
    if (m_blocks.seven.used)
        blocks += L"Seven Parameter\r\n";
    if (m_blocks.plane.used)
        blocks += L"Four Parameter\r\n";
    if (m_blocks.fit.mode)
        blocks += L"Nihe Parameter\r\n";
    if (m_blocks.correct.used)
        blocks += L"Correct Parameter\r\n";
    std::wstring text = FormatW(L"Convert Parameter Report\r\n\r\nData:%s\r\n\r\n%s\r\n", stamp.c_str(), blocks.c_str());
    for (const std::wstring& line : m_lines)
        text += line + L"\r\n";
    return text;
}

void CToolControlLibReportDlg::Save()
{
    // An empty path means there is no file to write, so the method ends without a warning.
    const std::wstring path = ChooseSaveFile(this, L"*.txt", L".txt");
    if (path.empty())
        return;
    // Local time, zero-padded so that seven minutes past nine reads 09:07:00.
    SYSTEMTIME t{};
    GetLocalTime(&t);
    const std::wstring stamp =
        FormatW(L"%d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    // One write for the whole report, so a failure leaves no half of it.
    if (!AppendRecord(path, WideToMb(ReportText(stamp))))
        Warn(this, kStrFileNotWritten);
}

// ---------------------------------------------------------------- pair dialog

void CToolControlLibAddDlg::DoDataExchange(CDataExchange* dx)
{
    // Coordinates are exchanged as text, not as numbers, so Accept can judge exactly what was
    // typed and an empty height stays different from 0. m_useMode is a position in the combo box,
    // so reordering its items would change which modes Accept treats as vertical.
    DDX_Text(dx, kKnownName, m_knownName);
    DDX_Text(dx, kKnownNorth, m_knownNorth);
    DDX_Text(dx, kKnownEast, m_knownEast);
    DDX_Text(dx, kKnownHeight, m_knownHeight);
    DDX_Text(dx, kMeasuredName, m_measuredName);
    DDX_Text(dx, kLatitude, m_latitude);
    DDX_Text(dx, kLongitude, m_longitude);
    DDX_Text(dx, kMeasuredHeight, m_measuredHeight);
    DDX_CBIndex(dx, kType, m_useMode);
}

BOOL CToolControlLibAddDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kFindKnown: FindKnown(); return TRUE;
    // This button only opens a menu at itself; the measured fields are filled by the two commands
    // below.
    case kFindMeasured: PopUpMenuAtButton(this, kFindMenu, kFindMeasured, true); return TRUE;
    case kGetCurrent: MeasuredFromReceiver(); return TRUE;
    case kGetFromLibrary: MeasuredFromLibrary(); return TRUE;
    default: return CContentDialog::OnCommand(wParam, lParam);
    }
}

void CToolControlLibAddDlg::FindKnown()
{
    CorLibPoint p;
    if (!PickLibraryPoint(1, 0, 0, p))
        return;
    // Typed text is fetched into the members first. Without this, UpdateData(FALSE) below would
    // put old member values over whatever was typed in the measured fields.
    UpdateData(TRUE);
    m_knownName = p.strName;
    m_knownNorth = p.strNorthOrLat;
    m_knownEast = p.strEastOrLon;
    m_knownHeight = p.strHeight;
    UpdateData(FALSE);
}

// Fills the measured side from a library point. A geocentric point is converted to latitude,
// longitude and height on WGS 84; for other kinds the stored texts are copied unchanged and are
// first checked in Accept.
void CToolControlLibAddDlg::MeasuredFromLibrary()
{
    CorLibPoint p;
    if (!PickLibraryPoint(0, 1, 1, p))
        return;
    UpdateData(TRUE);
    m_measuredName = p.strName;
    if (p.nCoordKind == kCorLibXYZ) {
        // For this kind the north, east and height texts hold X, Y and Z. LeadingNumber turns a
        // text without a number into 0, so an empty point reaches the conversion as the geocentre
        // and is caught by the NaN test.
        CGeodesy wgs;
        wgs.SetEllipsoid(geo::kWgs84A, geo::kWgs84InvF);
        double b, l, h;
        wgs.XyzToBlh(LeadingNumber(p.strNorthOrLat), LeadingNumber(p.strEastOrLon), LeadingNumber(p.strHeight), b, l,
                     h);
        // A library point that is no place (the geocentre, far off the earth)
        // fills in nothing.
        if (std::isnan(b)) {
            UpdateData(FALSE);
            Warn(this, kStrNoResult);
            return;
        }
        // XyzToBlh gives radians, while FormatDms is given degrees. The result must be a text that
        // ReadDmsText can read back in Accept.
        m_latitude = FormatDms(b * geo::kRadToDeg, 0, 8);
        m_longitude = FormatDms(l * geo::kRadToDeg, 0, 8);
        m_measuredHeight = FormatW(L"%.4f", h);
    } else {
        m_latitude = p.strNorthOrLat;
        m_longitude = p.strEastOrLon;
        m_measuredHeight = p.strHeight;
    }
    UpdateData(FALSE);
}

void CToolControlLibAddDlg::MeasuredFromReceiver()
{
    // The fetch keeps typed text alive through the write-back. The capture result needs no test:
    // fields it did not take keep their text.
    UpdateData(TRUE);
    CaptureMeasuredPoint(this, m_latitude, m_longitude, m_measuredHeight);
    UpdateData(FALSE);
}

// Checks the entries in order and stops at the first bad one, which Refuse is given along with its
// message. The members keep the typed text; the numbers read here are used for checking only.
bool CToolControlLibAddDlg::Accept()
{
    // Names become fields of the control-point file; coordinates must be
    // numbers, or the solutions would quietly take them as 0.
    if (HasFieldBreakingChars(m_knownName))
        return Refuse(kKnownName, kStrBadName);
    if (HasFieldBreakingChars(m_measuredName))
        return Refuse(kMeasuredName, kStrBadName);
    // Scratch value, overwritten by each reading below.
    double v = 0;
    // A number past what any value holds ("1e999") is too big, as the
    // calculators say, with the range; only other text is no number.
    for (const auto& [id, text, quantity] :
         {std::tuple{kKnownNorth, &m_knownNorth, Quantity::kGridCoordinate},
          {kKnownEast, &m_knownEast, Quantity::kGridCoordinate}, {kLatitude, &m_latitude, Quantity::kLatitude},
          {kLongitude, &m_longitude, Quantity::kLongitude}, {kKnownHeight, &m_knownHeight, Quantity::kHeight},
          {kMeasuredHeight, &m_measuredHeight, Quantity::kHeight}})
        if (IsTooBigEntry(*text))
            return Refuse(id, TooBigWarning(quantity));
    if (!ReadNumberText(m_knownNorth, v))
        return Refuse(kKnownNorth, kStrBadNorth);
    if (!InRange(Quantity::kGridCoordinate, v))
        return Refuse(kKnownNorth, RangeWarning(Quantity::kGridCoordinate));
    if (!ReadNumberText(m_knownEast, v))
        return Refuse(kKnownEast, kStrBadEast);
    if (!InRange(Quantity::kGridCoordinate, v))
        return Refuse(kKnownEast, RangeWarning(Quantity::kGridCoordinate));
    // The limits are in whole degrees but the text is dd.mmss: 45.3000 is 45.5 degrees and passes,
    // 45.6000 fails because its minutes reach 60. Longitude may go to 360, so both the 0 to 360
    // and the signed forms are taken.
    if (!ReadDmsText(m_latitude, 90, v))
        return Refuse(kLatitude, kStrBadLatitude);
    if (!ReadDmsText(m_longitude, 360, v))
        return Refuse(kLongitude, kStrBadLongitude);
    // Heights may stay empty for a pair that is not used vertically.
    const bool vertical = m_useMode == 2 || m_useMode == 3;
    // In modes 2 and 3 both heights must be present. In the other modes a blank height is skipped,
    // but one that was typed must still be a number within range.
    for (const auto& [id, text] : {std::pair{kKnownHeight, &m_knownHeight}, {kMeasuredHeight, &m_measuredHeight}})
        if (vertical || !Trimmed(*text).empty()) {
            if (!ReadNumberText(*text, v))
                return Refuse(id, kStrBadHeight);
            if (!InRange(Quantity::kHeight, v))
                return Refuse(id, RangeWarning(Quantity::kHeight));
        }
    return true;
}

void CToolControlLibAddDlg::OnOK()
{
    if (!UpdateData(TRUE) || !Accept())
        return;
    EndDialog(IDOK);
}

// Runs the averaged capture and then asks for the antenna height. Returns true when at least one
// output was replaced; on cancel or an empty capture all three keep what they held.
bool CaptureMeasuredPoint(CWnd* parent, std::wstring& latitude, std::wstring& longitude, std::wstring& height)
{
    CToolControlLibAddGetCurCorDlg capture(parent);
    // Mode 1 makes the capture show and average latitude, longitude and height instead of grid
    // coordinates.
    capture.m_nCorMode = 1;
    if (capture.DoModal() != IDOK)
        return false;
    bool taken = false;
    if (!capture.m_first.empty() || !capture.m_second.empty()) {
        latitude = capture.m_first;
        longitude = capture.m_second;
        taken = true;
    }
    // The captured height is reduced by the antenna height: 105.320m with a 2.000 antenna gives
    // 103.320. Cancelling the antenna dialog does not drop the height; the antenna height the host
    // already had is used.
    if (!capture.m_height.empty()) {
        ICalibHost* host = CalibHost();
        double antenna = host ? host->AntennaHeight() : 0;
        CConfigRecordAntSetDlg ant(parent);
        ant.m_dHgt = antenna;
        ant.m_nMakesureMode = host ? host->AntennaMode() : 0;
        if (ant.DoModal() == IDOK && host) {
            host->SetAntenna(ant.m_dHgt, ant.m_nMakesureMode);
            antenna = ant.m_dHgt;
        }
        height = FormatW(L"%.3f", LeadingNumber(capture.m_height) - antenna);
        taken = true;
    }
    return taken;
}

// ---------------------------------------------------------------- averaged capture

std::wstring CToolControlLibAddGetCurCorDlg::SettingsPath()
{
    ICalibHost* host = CalibHost();
    std::wstring folder = host ? host->ConfigFolder() : std::wstring();
    // ConfigFolder ends with a separator, so it is dropped here before the file name brings its
    // own.
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder + L"\\CollectPar";
}

BOOL CToolControlLibAddGetCurCorDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // Solutions may arrive from here on, but OnSolution ignores them until Start sets
    // m_collecting.
    if (ICalibHost* host = CalibHost())
        host->SetSolutionTarget(GetSafeHwnd());
    const wchar_t* const labels[2][3] = {{L"x:", L"y:", L"h:"}, {L"B:", L"L:", L"H:"}};
    for (int i = 0; i < 3; ++i)
        SetDlgItemText(kLabels[i], labels[m_nCorMode == 1 ? 1 : 0][i]);
    // Settings must be loaded before the controls are filled, because Start reads its values back
    // from the controls.
    LoadSettings();
    if (auto* type = static_cast<CComboBox*>(GetDlgItem(kCollectType)))
        type->SetCurSel(m_nCollectType == 0 ? 0 : 1);
    SetDlgItemText(kSmoothCount, FormatW(L"%d", m_nCollectNum));
    // Remembers the exact limit beside its two-decimal text. A stored 0.034 shows as 0.03, and as
    // long as that text is untouched Start goes on using 0.034.
    m_shownLimit = {m_dResidualLimit, FormatW(L"%.2f", m_dResidualLimit)};
    SetDlgItemText(kResidualLimit, m_shownLimit.text);
    // Collecting begins as soon as the dialog opens; false keeps this automatic start from writing
    // the settings file.
    Start(false);
    return TRUE;
}

void CToolControlLibAddGetCurCorDlg::LoadSettings()
{
    CParamFile file;
    // Without a readable file the members keep their initial values.
    if (!file.Load(SettingsPath()))
        return;
    file.ReadInt(L"GetCurCorPar.nCollectType", m_nCollectType);
    // A count or limit the entries would refuse keeps the value held.
    file.ReadInt(L"GetCurCorPar.nCollectNum", m_nCollectNum, RangeOf(Quantity::kRecordCount));
    file.ReadDouble(L"GetCurCorPar.dResidualLimit", m_dResidualLimit, RangeOf(Quantity::kStandardDeviation));
}

void CToolControlLibAddGetCurCorDlg::SaveSettings()
{
    const SettingsSave saved = SaveSettingsFile(SettingsPath(), [this](CParamFile& file) {
        file.WriteInt(L"GetCurCorPar.nCollectType", m_nCollectType);
        file.WriteInt(L"GetCurCorPar.nCollectNum", m_nCollectNum, RangeOf(Quantity::kRecordCount));
        file.WriteDouble(L"GetCurCorPar.dResidualLimit", m_dResidualLimit, RangeOf(Quantity::kStandardDeviation));
    });
    // A refusal keeps the settings beside the file, and the box says where.
    if (!saved.ok)
        MessageBoxW(GetSafeHwnd(),
                    KeptBesideText(LoadStringW(kStrFileNotWritten) + L"\r\n" + MessageOnLines(saved.reason), saved.copy),
                    L"Warning", MB_OK | MB_ICONEXCLAMATION);
}

// Locks the settings and OK while samples are gathered, so a run keeps the values it began with.
// The start/stop button is not in the list, since it must be able to end the run.
void CToolControlLibAddGetCurCorDlg::EnableControls(bool on)
{
    for (int id : {kCollectType, kSmoothCount, kResidualLimit, static_cast<int>(IDOK)})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(on);
}

// Checks the entries, takes them over and begins a new run. All refusals come before the first
// member is changed, so a refused start leaves the earlier samples and shown results in place.
void CToolControlLibAddGetCurCorDlg::Start(bool fromButton)
{
    // A count or limit no value can be would be kept in the settings file and lost there.
    const std::wstring count = GetDlgItemText(kSmoothCount), limit = GetDlgItemText(kResidualLimit);
    for (const auto& [id, text] : {std::pair{kSmoothCount, &count}, std::pair{kResidualLimit, &limit}})
        if (IsNonFiniteEntry(*text)) {
            Refuse(id, IDS_NUMBER_NOT_FINITE);
            return;
        }
    if (!LeadingNumberInRange(Quantity::kRecordCount, count)) {
        Refuse(kSmoothCount, RangeWarning(Quantity::kRecordCount));
        return;
    }
    if (!m_shownLimit.Untouched(limit) && !LeadingNumberInRange(Quantity::kStandardDeviation, limit)) {
        Refuse(kResidualLimit, RangeWarning(Quantity::kStandardDeviation));
        return;
    }
    auto* type = static_cast<CComboBox*>(GetDlgItem(kCollectType));
    m_nCollectType = type && type->GetCurSel() == 0 ? 0 : 1;
    // Only the leading whole number counts, so "10 pts" gives 10.
    m_nCollectNum = static_cast<int>(std::wcstol(Trimmed(count).c_str(), nullptr, 10));
    if (m_nCollectNum < 0)
        m_nCollectNum = 0;
    // An edited limit is read up to its first non-numeric character, so a unit typed after it does
    // no harm.
    m_dResidualLimit = m_shownLimit.Untouched(limit) ? m_shownLimit.stored : LeadingNumber(limit);
    m_collecting = true;
    // Counter and both sample lists are reset together; leftovers would be averaged into the new
    // point.
    m_received = 0;
    m_geodetic.clear();
    m_plane.clear();
    SetDlgItemText(kStartStop, LoadStringW(kStrStop));
    EnableControls(false);
    for (int id : {kFirst, kSecond, kHeight, kResidual, kCount, kSquareRoot})
        SetDlgItemText(id, L"");
    if (fromButton)
        SaveSettings();
}

// Shows every solution while collecting, but keeps only those with a fix and a small enough
// residual. With a limit of 0.02, a residual of 0.020 is kept and 0.021 is not.
void CToolControlLibAddGetCurCorDlg::OnSolution(const SolutionRecord& s)
{
    if (!m_collecting)
        return;
    if (m_nCorMode == 1) {
        SetDlgItemText(kFirst, FormatDms(s.latitude, 1, 8));
        SetDlgItemText(kSecond, FormatDms(s.longitude, 1, 8));
        SetDlgItemText(kHeight, FormatW(L"%.3fm", s.height));
    } else {
        SetDlgItemText(kFirst, FormatW(L"%.3fm", s.north));
        SetDlgItemText(kSecond, FormatW(L"%.3fm", s.east));
        SetDlgItemText(kHeight, FormatW(L"%.3fm", s.up));
    }
    SetDlgItemText(kResidual, FormatW(L"%.3fm", static_cast<double>(s.residualSigma)));
    // Counts refused solutions too, so the received figure can run ahead of the used one. The
    // count text is rewritten only when a sample is kept.
    ++m_received;
    // An epoch without a fix never enters a control point, whatever its residual.
    if (!s.valid || s.solutionType == 0 || static_cast<double>(s.residualSigma) - m_dResidualLimit >= kLimitSlack)
        return;
    // Both lists grow together, one entry each per kept solution. Finish relies on this when it
    // tests m_plane but averages m_geodetic.
    m_geodetic.push_back({s.latitude, s.longitude, s.height});
    m_plane.push_back({s.north, s.east, s.up});
    const size_t n = m_plane.size();
    // Root mean square distance of the samples from their mean in plan, height left out. Two
    // points 0.02 apart each lie 0.01 from the mean: the sum is 0.0002, half of it 0.0001, and the
    // root 0.010.
    if (n >= 2) {
        double mn = 0, me = 0;
        for (const auto& p : m_plane)
            mn += p[0], me += p[1];
        mn /= static_cast<double>(n), me /= static_cast<double>(n);
        double sum = 0;
        for (const auto& p : m_plane)
            sum += (p[0] - mn) * (p[0] - mn) + (p[1] - me) * (p[1] - me);
        SetDlgItemText(kSquareRoot, FormatW(L"%.3f", std::sqrt(sum / static_cast<double>(n))));
    }
    SetDlgItemText(kCount, FormatW(L"%s%d,%s%d", LoadStringW(kStrReceive).c_str(), m_received,
                                   LoadStringW(kStrUsed).c_str(), static_cast<int>(n)));
    // Type 0 ends with the first kept sample, type 1 once the wanted number is reached. A count of
    // 0 never meets this test, so such a run ends only by the button.
    if ((m_nCollectType == 0 && n >= 1) ||
        (m_nCollectType == 1 && m_nCollectNum > 0 && n >= static_cast<size_t>(m_nCollectNum)))
        Finish();
}

// Ends a run, whether its count was reached or the button was pressed, and replaces the live
// values with the mean of the samples. Heights 10.000 and 10.004 give 10.002m.
void CToolControlLibAddGetCurCorDlg::Finish()
{
    m_collecting = false;
    SetDlgItemText(kStartStop, LoadStringW(kStrStart));
    EnableControls(true);
    // With no sample kept, the last live solution must not stay on show, as OnOK would return it
    // as the result. Blank boxes make CaptureMeasuredPoint report that nothing was taken.
    if (m_plane.empty()) {
        for (int id : {kFirst, kSecond, kHeight, kResidual, kCount, kSquareRoot})
            SetDlgItemText(id, L"");
        return;
    }
    const auto& samples = m_nCorMode == 1 ? m_geodetic : m_plane;
    double mean[3] = {};
    for (const auto& p : samples)
        for (int i = 0; i < 3; ++i)
            mean[i] += p[static_cast<size_t>(i)];
    for (double& m : mean)
        m /= static_cast<double>(samples.size());
    if (m_nCorMode == 1) {
        // Written with style 0, unlike the live display with style 1, because OnOK hands this very
        // text to the pair dialog, where ReadDmsText has to read it.
        SetDlgItemText(kFirst, FormatDms(mean[0], 0, 8));
        SetDlgItemText(kSecond, FormatDms(mean[1], 0, 8));
    } else {
        SetDlgItemText(kFirst, FormatW(L"%.3fm", mean[0]));
        SetDlgItemText(kSecond, FormatW(L"%.3fm", mean[1]));
    }
    SetDlgItemText(kHeight, FormatW(L"%.3fm", mean[2]));
    // After averaging, the box would show the residual of the last solution alone, which says
    // nothing about the mean.
    if (m_nCollectType == 1)
        SetDlgItemText(kResidual, L"");
}

BOOL CToolControlLibAddGetCurCorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // One button both starts and stops; m_collecting decides which. Only a start from here saves
    // the settings.
    if (LOWORD(wParam) == kStartStop) {
        if (m_collecting)
            Finish();
        else
            Start(true);
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

bool CToolControlLibAddGetCurCorDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // wParam carries a pointer to the record. It is used within this call only: OnSolution copies
    // the numbers it needs and keeps no pointer.
    if (msg == UM_SOLUTION && wParam) {
        OnSolution(*reinterpret_cast<const SolutionRecord*>(wParam));
        result = 0;
        return true;
    }
    return CContentDialog::OnMessage(msg, wParam, lParam, result);
}

void CToolControlLibAddGetCurCorDlg::OnOK()
{
    // While collecting, the boxes hold one live solution rather than a mean, so OK is refused here
    // as well as by the disabled button.
    if (m_collecting)
        return;
    m_first = GetDlgItemText(kFirst);
    m_second = GetDlgItemText(kSecond);
    m_height = GetDlgItemText(kHeight);
    EndDialog(IDOK);
}

void CToolControlLibAddGetCurCorDlg::OnDestroy()
{
    // The slot is given up while the window handle still exists, so that solutions are not sent to
    // a window that is gone.
    if (ICalibHost* host = CalibHost())
        host->ReleaseSolutionTarget(GetSafeHwnd());
    CContentDialog::OnDestroy();
}
