/*
 * Runs the edit dialogs for the blocks of a coordinate system from one table of fields per dialog.
 * Each constructor fills m_fields with pointers to its own public values, so the caller must set
 * those before the dialog opens. The base class turns the values into text on opening, moves text
 * between m_texts and the edits through UpdateData, and on OK checks every field before it writes
 * one back. A text equal to its entry in m_shown counts as untouched. The projection dialog adds a
 * list of kinds that also drives the scale and the origin latitude.
 */
#include "geodesy/screens/CorSysParDlgs.h"

#include "geodesy/CoordSysParams.h"
#include "geodesy/DmsAngle.h"
#include "platform/base/Format.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/NumberEntry.h"

#include <cmath>

namespace {

constexpr int kUsedBox = 1131;
constexpr UINT kStrScaleNotPositive = 1902;

constexpr double kPi = 3.1415926535897;
constexpr double kArcSecondsPerRadian = 206264.8062471025;
constexpr double kRadiansPerArcSecond = 4.848136811095216e-6;

// These functions pair up as Field::show and Field::store, each undoing the other up to rounding:
// a ratio of 0.0000025 shows as 2.5 ppm, and 2.5 is stored as 0.0000025 again.
double Same(double v) { return v; }
double ToArcSeconds(double v) { return v * kArcSecondsPerRadian; }
double FromArcSeconds(double v) { return v * kRadiansPerArcSecond; }
double ToPpm(double v) { return v * 1e6; }
double FromPpm(double v) { return v * 1e-6; }
double RadiansToDms(double v) { return ConvertDmsAngle(v, 0); }
double DmsToRadians(double v) { return ConvertDmsAngle(v, 1); }
double DegreesToDms(double v) { return ConvertDmsAngle(v * kPi / 180.0, 0); }
double DmsToDegrees(double v) { return ConvertDmsAngle(v, 1) * 180.0 / kPi; }

}  // namespace

CCorSysParDlg::CCorSysParDlg(UINT templateId, CWnd* parent, bool hasUsedBox)
    : CContentDialog(templateId, parent), m_hasUsedBox(hasUsedBox)
{
}

BOOL CCorSysParDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_texts.clear();
    for (const Field& f : m_fields)
        m_texts.push_back(FormatW(f.format, f.show(*f.value)));
    // Kept for Parsed, PositiveScale and OnOK, which compare against it to tell an edited field
    // from an untouched one.
    m_shown = m_texts;
    m_check = m_nUsed ? 1 : 0;
    UpdateData(FALSE);
    EnableFields();
    return TRUE;
}

void CCorSysParDlg::DoDataExchange(CDataExchange* dx)
{
    // Bounded by both lists, so an exchange that runs before OnInitDialog has built the texts
    // touches no edit.
    for (size_t i = 0; i < m_fields.size() && i < m_texts.size(); ++i)
        DDX_Text(dx, m_fields[i].id, m_texts[i]);
    if (m_hasUsedBox)
        DDX_Check(dx, kUsedBox, m_check);
}

void CCorSysParDlg::EnableFields()
{
    if (m_hasUsedBox)
        if (CWnd* box = GetDlgItem(kUsedBox))
            box->EnableWindow(m_bEditable != 0);
    const BOOL on = (!m_hasUsedBox || m_check) && m_bEditable;
    for (const Field& f : m_fields)
        if (CWnd* edit = GetDlgItem(f.id))
            edit->EnableWindow(on);
}

BOOL CCorSysParDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_hasUsedBox && LOWORD(wParam) == kUsedBox && HIWORD(wParam) == BN_CLICKED) {
        UpdateData(TRUE);
        m_nUsed = m_check;
        EnableFields();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

// Gives m_fields.size() when no field has this control id, so a caller must be sure of the id or
// test the result before indexing.
size_t CCorSysParDlg::FieldOf(int id) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].id == id)
            return i;
    return m_fields.size();
}

double CCorSysParDlg::Parsed(size_t i) const
{
    // A text left as it was shown keeps the stored value exactly: the shown
    // format rounds, and confirming a dialog must not wear values down.
    if (m_texts[i] == m_shown[i])
        return *m_fields[i].value;
    return m_fields[i].store(WcsToD(m_texts[i].c_str(), nullptr));
}

bool CCorSysParDlg::PositiveScale(int id, double stored)
{
    const size_t i = FieldOf(id);
    // A tiny stored scale can show as all zeros. Untouched, it passes on its stored value: with
    // ten decimals 1e-12 shows as 0.0000000000, which would fail if it were parsed.
    if (m_texts[i] == m_shown[i] && stored > 0)
        return true;
    const std::optional<double> scale = ParseDouble(m_texts[i]);
    if (!scale || !std::isfinite(*scale) || !(*scale > 0))
        return Refuse(id, kStrScaleNotPositive);
    return true;
}

void CCorSysParDlg::OnOK()
{
    if (!m_bEditable) {
        EndDialog(IDOK);
        return;
    }
    // Accept comes after UpdateData because it reads the fresh texts and box state, and before the
    // parsing loop because it may still replace a text.
    if (!UpdateData(TRUE) || !Accept())
        return;
    // Results are collected here first, so a refusal at a later field leaves the earlier values
    // unwritten.
    std::vector<double> values;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Text that is no number stays 0, but an overflow or "inf" would go
        // into every conversion and into the files, and read back as nothing.
        values.push_back(Parsed(i));
        if (IsNonFiniteEntry(m_texts[i]) || !std::isfinite(values.back()))
            return static_cast<void>(Refuse(m_fields[i].id, IDS_NUMBER_NOT_FINITE));
        // A typed value no real system has (a shift of 1e308 m) is refused with its range;
        // a field left as shown keeps what is stored.
        const Quantity q = m_fields[i].quantity;
        // The range is tested on the typed number in its shown unit, so a datum rotation is judged
        // in arc-seconds, not radians.
        if (m_texts[i] != m_shown[i] && !InRange(q, WcsToD(m_texts[i].c_str(), nullptr)))
            return static_cast<void>(Refuse(m_fields[i].id, RangeWarning(q)));
    }
    if (m_hasUsedBox)
        m_nUsed = m_check;
    for (size_t i = 0; i < m_fields.size(); ++i)
        *m_fields[i].value = values[i];
    EndDialog(IDOK);
}

CConfigCorSysSevenParDlg::CConfigCorSysSevenParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, true)
{
    m_fields = {
        {1125, &m_dx, L"%.10f", Same, Same, Quantity::kDatumShift},
        {1117, &m_dy, L"%.10f", Same, Same, Quantity::kDatumShift},
        {1126, &m_dz, L"%.10f", Same, Same, Quantity::kDatumShift},
        {1127, &m_rx, L"%.12f", ToArcSeconds, FromArcSeconds, Quantity::kDatumRotation},
        {1129, &m_ry, L"%.12f", ToArcSeconds, FromArcSeconds, Quantity::kDatumRotation},
        {1130, &m_rz, L"%.12f", ToArcSeconds, FromArcSeconds, Quantity::kDatumRotation},
        {1128, &m_scale, L"%.12f", ToPpm, FromPpm, Quantity::kDatumScale},
    };
}

CConfigCorSysPlanParDlg::CConfigCorSysPlanParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, true)
{
    m_fields = {
        {1125, &m_dx, L"%.6f", Same, Same, Quantity::kPlaneShift},
        {1117, &m_dy, L"%.6f", Same, Same, Quantity::kPlaneShift},
        {1134, &m_rotation, L"%.10f", RadiansToDms, DmsToRadians, Quantity::kPlaneRotation},
        {1128, &m_scale, L"%.10f", Same, Same, Quantity::kPlaneScale},
        {1136, &m_originX, L"%.6f", Same, Same, Quantity::kGridCoordinate},
        {1137, &m_originY, L"%.6f", Same, Same, Quantity::kGridCoordinate},
    };
}

// An unused block may keep a scale of 0, which is also what m_scale starts with, so the check
// depends on the box as just read from the dialog.
bool CConfigCorSysPlanParDlg::Accept()
{
    // A block in use with a scale of 0 would put every point on one spot.
    return !m_check || PositiveScale(1128, m_scale);
}

CConfigCorSysVerParDlg::CConfigCorSysVerParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, true)
{
    m_fields = {
        {1139, &m_northSlope, L"%.10f", Same, Same, Quantity::kHeightSlope},
        {1140, &m_eastSlope, L"%.10f", Same, Same, Quantity::kHeightSlope},
        {1141, &m_add, L"%.6f", Same, Same, Quantity::kCorrection},
        {1136, &m_originN, L"%.6f", Same, Same, Quantity::kGridCoordinate},
        {1137, &m_originE, L"%.6f", Same, Same, Quantity::kGridCoordinate},
    };
}

BOOL CConfigCorSysVerParDlg::OnInitDialog()
{
    // No editable flag here: the edits follow "Used" alone.
    m_bEditable = 1;
    CCorSysParDlg::OnInitDialog();
    if (auto* mode = dynamic_cast<CComboBox*>(GetDlgItem(1138)))
        mode->SetCurSel(0);
    return TRUE;
}

CConfigCorSysNiheParDlg::CConfigCorSysNiheParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, true)
{
    // The position in this list is the index into m_a: 1142 edits m_a[0] and 1118 edits m_a[2].
    const int ids[6] = {1142, 1143, 1118, 1119, 1120, 1121};
    for (int i = 0; i < 6; ++i)
        m_fields.push_back({ids[i], &m_a[i], L"%.6f", Same, Same, Quantity::kFittingCoefficient});
    m_fields.push_back({1144, &m_n0, L"%.6f", Same, Same, Quantity::kGridCoordinate});
    m_fields.push_back({1145, &m_e0, L"%.6f", Same, Same, Quantity::kGridCoordinate});
}

CConfigCorSysCorrectParDlg::CConfigCorSysCorrectParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, true)
{
    m_fields = {
        {1146, &m_north, L"%.5f", Same, Same, Quantity::kCorrection},
        {1147, &m_east, L"%.5f", Same, Same, Quantity::kCorrection},
        {1148, &m_height, L"%.5f", Same, Same, Quantity::kCorrection},
    };
}

namespace {
constexpr int kMethodList = 1119;
constexpr int kScaleEdit = 1122;
constexpr int kOriginLatEdit = 1124;
}  // namespace

CCOnfigCorSysProjectParDlg::CCOnfigCorSysProjectParDlg(CWnd* parent) : CCorSysParDlg(kTemplate, parent, false)
{
    m_fields = {
        {1120, &m_center, L"%.10f", DegreesToDms, DmsToDegrees, Quantity::kCentralMeridian},
        {1117, &m_falseNorthing, L"%.6f", Same, Same, Quantity::kFalseOffset},
        {1121, &m_falseEasting, L"%.6f", Same, Same, Quantity::kFalseOffset},
        {kScaleEdit, &m_scale, L"%.10f", Same, Same, Quantity::kProjectionScale},
        {1123, &m_height, L"%.6f", Same, Same, Quantity::kProjectionHeight},
        {kOriginLatEdit, &m_originLat, L"%.10f", DegreesToDms, DmsToDegrees, Quantity::kLatitude},
    };
}

BOOL CCOnfigCorSysProjectParDlg::OnInitDialog()
{
    m_bEditable = 1;
    return CCorSysParDlg::OnInitDialog();
}

void CCOnfigCorSysProjectParDlg::DoDataExchange(CDataExchange* dx)
{
    CCorSysParDlg::DoDataExchange(dx);
    // The list index is the kind itself, so the order of the rows must match the numbers tested in
    // EnableFields and OnCommand.
    DDX_CBIndex(dx, kMethodList, m_nKind);
}

void CCOnfigCorSysProjectParDlg::EnableFields()
{
    // The base method switches the latitude edit along with the others, so the latitude's own rule
    // has to come last.
    CCorSysParDlg::EnableFields();
    const size_t i = FieldOf(kOriginLatEdit);
    // 1.0 is a probe latitude: a kind that answers 0 for it ignores the origin latitude.
    const bool equator = OriginLatitudeInUse(m_nKind, 1.0) == 0.0;
    // Acts only when the choice crosses between the two groups. Moving from one equator kind to
    // another would otherwise hold the displayed 0 in place of the real text.
    if (equator != m_showingEquator && i < m_texts.size()) {
        if (equator) {
            m_heldOriginText = m_texts[i];
            m_texts[i] = FormatW(m_fields[i].format, m_fields[i].show(0.0));
        } else {
            m_texts[i] = m_heldOriginText;
        }
        m_showingEquator = equator;
        if (CWnd* lat = GetDlgItem(kOriginLatEdit))
            lat->SetWindowText(m_texts[i]);
    }
    if (CWnd* lat = GetDlgItem(kOriginLatEdit))
        lat->EnableWindow(m_nKind >= 2 && m_nKind <= 4);
}

BOOL CCOnfigCorSysProjectParDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kMethodList && HIWORD(wParam) == CBN_SELCHANGE) {
        // Fetches the new kind and the texts typed so far, which the write-back below would
        // otherwise overwrite with older ones.
        UpdateData(TRUE);
        const size_t i = FieldOf(kScaleEdit);
        // The scale is replaced by a preset for the kind, whatever was typed: kind 1 gives 0.9996,
        // kinds 3 and 4 give 0.99975, the rest 1.0.
        m_texts[i] = m_nKind == 1 ? L"0.9996" : (m_nKind == 3 || m_nKind == 4) ? L"0.99975" : L"1.0";
        UpdateData(FALSE);
        EnableFields();
        return TRUE;
    }
    return CCorSysParDlg::OnCommand(wParam, lParam);
}

bool CCOnfigCorSysProjectParDlg::Accept()
{
    // The 0 shown for Gauss-Kruger and UTM is what they use, not what is
    // stored: the field keeps its value for the kinds that use it.
    const size_t i = FieldOf(kOriginLatEdit);
    // Putting the held text back before OnOK parses lets an untouched latitude match m_shown and
    // keep its exact stored value.
    if (m_showingEquator && i < m_texts.size())
        m_texts[i] = m_heldOriginText;
    // A scale of 0 divides by zero on the way back and collapses the grid.
    return PositiveScale(kScaleEdit, m_scale);
}
