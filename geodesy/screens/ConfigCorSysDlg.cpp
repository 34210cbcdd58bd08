/*
 * Lets the user edit a coordinate system through a main dialog that hands each parameter block to
 * a dialog of its own. The main dialog works directly on the parameters held by m_file: a block is
 * copied into its dialog, and copied back only when that dialog ends with IDOK. Reading a file
 * replaces the whole set, while saving writes the set as it then stands. The system's name travels
 * apart from the blocks, in m_name, and must be put back into the combo after each
 * UpdateData(FALSE), because the exchange only reads it.
 */
#include "geodesy/screens/ConfigCorSysDlg.h"

#include "geodesy/screens/CorSysParDlgs.h"
#include "platform/base/Format.h"
#include "platform/ui/DataExchange.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/ValueRange.h"

#include <cmath>

namespace {

constexpr int kNameList = 1323;
// The position in this array is the index into m_texts: 0 shows the ellipsoid name, 1 to 5 the
// used or not used state of the five optional blocks, 6 the projection kind. StateTexts relies on
// this order.
constexpr int kTextIds[7] = {1062, 1063, 1064, 1065, 1066, 1067, 1068};
constexpr int kEllipsoidSet = 1115, kSevenSet = 1114, kPlaneSet = 1116, kVerticalSet = 1117, kCorrectSet = 1118,
              kFittingSet = 1119, kProjectionSet = 1120, kSave = 1121;
// Projection names are found by adding the kind to kStrProjectionFirst, so kinds 0 to 4 take
// strings 113 to 117. Strings 118 and 119 follow directly, so a kind of 5 would show the word for
// "used" as a projection.
constexpr UINT kStrUserDefine = 112, kStrProjectionFirst = 113, kStrUsed = 118, kStrNotUsed = 119;
constexpr UINT kStrSaved = 524, kStrOpen = 528, kStrTip = 164;
constexpr UINT kStrSemiMajor = 1903, kStrInverseFlattening = 1904, kStrNotWritten = 1905;
constexpr UINT kStrNotRead = 8400;

// These ids repeat numbers of the main dialog's buttons (1115 is also kEllipsoidSet). That works
// because each dialog looks up and handles its own controls only.
constexpr int kDatumNames = 1115, kDatumA = 1116, kDatumF = 1117;

// Strips blanks, tabs and line ends from both ends and keeps those inside. Text of nothing else
// gives an empty string, which ChooseParFile relies on. For " ab " the first kept index is 1 and
// the last is 2, so the length is 2 - 1 + 1 = 2.
std::wstring Trimmed(const std::wstring& s)
{
    const size_t b = s.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos)
        return L"";
    return s.substr(b, s.find_last_not_of(L" \t\r\n") - b + 1);
}

}  // namespace

// Each row holds a name, the semi-major axis in metres and the inverse flattening. The
// user-defined row must stay last, since the ellipsoid dialog recognises it by position (size -
// 1), not by name. Where only the two axes are given, the inverse flattening is a / (a - b): for
// Plessis 6376523 / 20660, about 308.641.
std::vector<EllipsoidEntry> EllipsoidTable()
{
    return {
        {LoadStringW(110), 6378245.0, 298.3},
        {LoadStringW(111), 6378140.0, 298.257},
        {L"WGS-84", 6378137.0, 298.257223563},
        {L"WGS-72", 6378135.0, 298.26},
        {L"WGS-66", 6378145.0, 298.25},
        {L"WGS-60", 6378165.0, 298.3},
        {L"krassovsky", 6378245.0, 298.3},
        {L"clarke-1880", 6378249.145, 293.4663},
        {L"International", 6378388.0, 297.0},
        {L"bessel-1841", 6377397.155, 299.1528128},
        {L"MERIT-83", 6378137.0, 298.257},
        {L"SGS85", 6378136.0, 298.257},
        {L"GRS80", 6378137.0, 298.257222101},
        {L"IAU76", 6378140.0, 298.257},
        {L"Airy-1830", 6377563.396, 299.324975315},
        {L"APL4.9", 6378137.0, 298.25},
        {L"NWL9D", 6378145.0, 298.25},
        {L"mod_airy", 6377340.189, 299.32493736548},
        {L"andrae", 6377104.43, 300.0},
        {L"aust_SA", 6378160.0, 298.25},
        {L"GRS67", 6378160.0, 298.247167427},
        {L"bessel_nam", 6377483.865, 299.1528128},
        {L"clarke66", 6378206.4, 294.9786982139},
        {L"CPM", 6375738.7, 334.29},
        // Delambre 1810: a = 6376428 m.
        {L"delamber", 6376428.0, 311.5},
        {L"engelis", 6378136.05, 298.2566},
        {L"everest30", 6377276.345, 300.8017},
        {L"everest48", 6377304.063, 300.8017},
        {L"everest56", 6377301.243, 300.8017},
        {L"everest69", 6377295.664, 300.8017},
        {L"everestSS", 6377298.556, 300.8017},
        {L"fischer60", 6378166.0, 298.3},
        {L"fischer60m", 6378155.0, 298.3},
        {L"fischer68", 6378150.0, 298.3},
        {L"helmert", 6378200.0, 298.3},
        {L"hough", 6378270.0, 297.0},
        {L"kaula", 6378163.0, 298.24},
        {L"lerch", 6378139.0, 298.257},
        {L"maupertius", 6397300.0, 191.0},
        {L"new_intl", 6378157.5, 298.24961539},
        // Plessis 1817: a = 6376523 m, b = 6355863 m.
        {L"plessis", 6376523.0, 6376523.0 / (6376523.0 - 6355863.0)},
        {L"Southeast_asia", 6378155.0, 298.3000002409},
        {L"walbeck", 6376896.0, 302.7800001817},
        {L"sphere", 6370997.0, 298.257},
        {LoadStringW(kStrUserDefine), 6378245.0, 298.3},
    };
}

// Ellipsoid dialog.

void CConfigCorSysDatumDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kDatumNames, m_names);
    DDX_Text(dx, kDatumA, m_aText);
    DDX_Text(dx, kDatumF, m_fText);
    DDX_CBIndex(dx, kDatumNames, m_nSel);
}

// Only the user-defined row may be typed into; for a named ellipsoid the two fields just display
// the table's numbers.
void CConfigCorSysDatumDlg::EnableEdits(bool on)
{
    for (int id : {kDatumA, kDatumF})
        if (CWnd* edit = GetDlgItem(id))
            edit->EnableWindow(on);
}

BOOL CConfigCorSysDatumDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_table = EllipsoidTable();
    m_names.ResetContent();
    // A combo index is later used directly as an index into m_table, so the rows have to keep the
    // order in which they are added.
    for (const EllipsoidEntry& e : m_table)
        m_names.AddString(e.name);
    m_nSel = -1;
    for (size_t i = 0; i < m_table.size(); ++i) {
        const EllipsoidEntry& e = m_table[i];
        // Name and both numbers must agree. A system called WGS-84 but carrying 298.257 differs
        // from the table by about 2.2e-4, far over 1e-10, so it is shown as user-defined with its
        // own numbers instead of being taken for the standard one.
        if (e.name == m_current.name && std::fabs(e.a - m_current.a) < 1e-6 &&
            std::fabs(e.inverseFlattening - m_current.inverseFlattening) < 1e-10)
            m_nSel = static_cast<int>(i);
    }
    const bool known = m_nSel >= 0;
    if (!known)
        m_nSel = static_cast<int>(m_table.size()) - 1;
    // An ellipsoid the list does not name shows as the user-defined row; left
    // as it opened, it keeps its own name.
    m_opened = m_current;
    m_openedUnnamed = !known;
    m_aText = FormatW(L"%.4f", m_current.a);
    m_fText = FormatW(L"%.10f", m_current.inverseFlattening);
    // The fields show rounded text, so each stored number is kept beside the text made from it. An
    // axis of 6378137.12346 shows as 6378137.1235; if that text is left alone, OnOK takes the
    // stored number and opening the dialog loses no digits.
    m_shownA = {m_current.a, m_aText};
    m_shownF = {m_current.inverseFlattening, m_fText};
    // Has to follow the filling of the list, because DDX_CBIndex can select row m_nSel only once
    // it exists.
    UpdateData(FALSE);
    EnableEdits(!known);
    return TRUE;
}

BOOL CConfigCorSysDatumDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kDatumNames && HIWORD(wParam) == CBN_SELCHANGE) {
        UpdateData(TRUE);
        const int last = static_cast<int>(m_table.size()) - 1;
        // An index of -1 means nothing is selected and must not reach the table.
        if (m_nSel >= 0 && m_nSel <= last) {
            m_current = m_table[static_cast<size_t>(m_nSel)];
            // Choosing the user-defined row leaves the texts as they are, so the numbers of the
            // ellipsoid shown before serve as a starting point for typing. OnOK then takes the
            // values from the texts, not from the row's own defaults.
            if (m_nSel < last) {
                m_aText = FormatW(L"%.3f", m_current.a);
                m_fText = FormatW(L"%.10f", m_current.inverseFlattening);
                UpdateData(FALSE);
            }
            EnableEdits(m_nSel == last);
        }
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

// Checks apply to the user-defined row only. For a named row m_current already holds the table's
// values, or those the dialog opened with, and is returned as it is. A refused value leaves the
// dialog open.
void CConfigCorSysDatumDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_nSel == static_cast<int>(m_table.size()) - 1) {
        // A zero or missing axis or flattening would make every conversion meaningless.
        const std::optional<double> a =
            m_shownA.Untouched(m_aText) ? std::optional(m_shownA.stored) : ParseDouble(m_aText);
        if (!a || !std::isfinite(*a) || !(*a > 0)) {
            Refuse(kDatumA, kStrSemiMajor);
            return;
        }
        // The range is asked only of typed values, so a system that already holds an unusual axis
        // can be opened and confirmed unchanged.
        if (!m_shownA.Untouched(m_aText) && !InRange(Quantity::kSemiMajorAxis, *a)) {
            Refuse(kDatumA, RangeWarning(Quantity::kSemiMajorAxis));
            return;
        }
        const std::optional<double> f =
            m_shownF.Untouched(m_fText) ? std::optional(m_shownF.stored) : ParseDouble(m_fText);
        // The smaller semi-axis is b = a (1 - 1/f'), with f' the inverse flattening entered here.
        // At 1 it would be zero and below 1 negative, hence the strict bound.
        if (!f || !std::isfinite(*f) || !(*f > 1)) {
            Refuse(kDatumF, kStrInverseFlattening);
            return;
        }
        if (!m_shownF.Untouched(m_fText) && !InRange(Quantity::kInverseFlattening, *f)) {
            Refuse(kDatumF, RangeWarning(Quantity::kInverseFlattening));
            return;
        }
        if (m_openedUnnamed && m_shownA.Untouched(m_aText) && m_shownF.Untouched(m_fText)) {
            m_current = m_opened;
            EndDialog(IDOK);
            return;
        }
        // Edited numbers no longer belong to the earlier name. When opened again, such an
        // ellipsoid usually matches no row's numbers and so lands on the last row with its fields
        // open for typing.
        m_current.name = LoadStringW(kStrUserDefine);
        m_current.a = *a;
        m_current.inverseFlattening = *f;
    }
    EndDialog(IDOK);
}

// Editor.

void CConfigCorSysDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kNameList, m_nameList);
    for (int i = 0; i < 7; ++i)
        DDX_Text(dx, kTextIds[i], m_texts[i]);
    // The name is read from the combo's own text, so a typed name counts as well as a chosen one.
    // Nothing is written in the other direction, which is why callers follow UpdateData(FALSE)
    // with SetWindowText.
    if (dx->m_bSaveAndValidate)
        m_name = m_nameList.GetWindowText();
}

BOOL CConfigCorSysDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // Runs the exchange so that m_nameList is bound to its control before Refresh empties and
    // fills it.
    UpdateData(FALSE);
    Refresh();
    return TRUE;
}

// Changes the members only; the caller must still call UpdateData(FALSE) to show them. A
// projection kind outside 0 to 4 leaves the previous text, and any nonzero flag counts as used.
void CConfigCorSysDlg::StateTexts()
{
    const CoordSysParams& p = m_file.Params();
    if (p.nTouYin >= 0 && p.nTouYin <= 4)
        m_texts[6] = LoadStringW(kStrProjectionFirst + static_cast<UINT>(p.nTouYin));
    const int32_t flags[5] = {p.nSevenPar, p.nDifang, p.VerParUsed, p.UseNum, p.nNiheMode};
    for (int i = 0; i < 5; ++i)
        m_texts[1 + i] = LoadStringW(flags[i] ? kStrUsed : kStrNotUsed);
}

void CConfigCorSysDlg::Refresh()
{
    const CoordSysParams& p = m_file.Params();
    m_nameList.ResetContent();
    // Row 0 is the current system and row 1 the command to open a file. OnCommand tests for index
    // 1, so this order must hold.
    m_nameList.AddString(p.CorSysName);
    m_nameList.AddString(LoadStringW(kStrOpen));
    m_name = p.CorSysName;
    m_texts[0] = p.szDatum;
    StateTexts();
    UpdateData(FALSE);
    m_nameList.SetWindowText(m_name);
}

BOOL CConfigCorSysDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kNameList && code == CBN_SELCHANGE) {
        // With row 1 selected, UpdateData(TRUE) can read the command's caption as the name. The
        // earlier name is therefore saved first and restored before the file is chosen.
        const std::wstring remembered = m_name;
        UpdateData(TRUE);
        if (m_nameList.GetCurSel() == 1) {
            m_name = remembered;
            ChooseFromFile();
        }
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kEllipsoidSet:
        case kSevenSet:
        case kPlaneSet:
        case kVerticalSet:
        case kCorrectSet:
        case kFittingSet:
        case kProjectionSet: EditBlock(id); return TRUE;
        case kSave: SaveToFile(); return TRUE;
        default: break;
        }
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CConfigCorSysDlg::EditBlock(int buttonId)
{
    // Takes in a name typed but not yet stored, so that the SetWindowText at the end puts back
    // that name and not an older one.
    UpdateData(TRUE);
    CoordSysParams& p = m_file.Params();
    switch (buttonId) {
    case kEllipsoidSet: {
        CConfigCorSysDatumDlg dlg(this);
        dlg.m_current = {p.szDatum, p.szdDa, p.szdDf};
        if (dlg.DoModal() != IDOK)
            return;
        p.szDatum = dlg.m_current.name;
        p.szdDa = dlg.m_current.a;
        p.szdDf = dlg.m_current.inverseFlattening;
        m_texts[0] = p.szDatum;
        break;
    }
    case kSevenSet: {
        CConfigCorSysSevenParDlg dlg(this);
        dlg.m_nUsed = p.nSevenPar;
        dlg.m_dx = p.szddx, dlg.m_dy = p.szddy, dlg.m_dz = p.szddz;
        dlg.m_rx = p.szdWx, dlg.m_ry = p.szdWy, dlg.m_rz = p.szdWz;
        dlg.m_scale = p.szddK;
        if (dlg.DoModal() != IDOK)
            return;
        p.nSevenPar = dlg.m_nUsed;
        p.szddx = dlg.m_dx, p.szddy = dlg.m_dy, p.szddz = dlg.m_dz;
        p.szdWx = dlg.m_rx, p.szdWy = dlg.m_ry, p.szdWz = dlg.m_rz;
        p.szddK = dlg.m_scale;
        break;
    }
    case kPlaneSet: {
        CConfigCorSysPlanParDlg dlg(this);
        dlg.m_nUsed = p.nDifang;
        dlg.m_dx = p.szdCx1, dlg.m_dy = p.szdCy1, dlg.m_rotation = p.szdCa1, dlg.m_scale = p.szdCk1;
        dlg.m_originX = p.PlaneOrgx, dlg.m_originY = p.PlaneOrgy;
        if (dlg.DoModal() != IDOK)
            return;
        p.nDifang = dlg.m_nUsed;
        p.szdCx1 = dlg.m_dx, p.szdCy1 = dlg.m_dy, p.szdCa1 = dlg.m_rotation, p.szdCk1 = dlg.m_scale;
        p.PlaneOrgx = dlg.m_originX, p.PlaneOrgy = dlg.m_originY;
        break;
    }
    case kVerticalSet: {
        CConfigCorSysVerParDlg dlg(this);
        dlg.m_nUsed = p.VerParUsed;
        dlg.m_nMode = p.VerParVerMode;
        dlg.m_originN = p.VerParVerOrgx, dlg.m_originE = p.VerParVerOrgy, dlg.m_add = p.VerParVerAdd;
        dlg.m_northSlope = p.VerParVerNorthSlope, dlg.m_eastSlope = p.VerParVerEastSlope;
        if (dlg.DoModal() != IDOK)
            return;
        p.VerParUsed = dlg.m_nUsed;
        p.VerParVerMode = dlg.m_nMode;
        p.VerParVerOrgx = dlg.m_originN, p.VerParVerOrgy = dlg.m_originE, p.VerParVerAdd = dlg.m_add;
        p.VerParVerNorthSlope = dlg.m_northSlope, p.VerParVerEastSlope = dlg.m_eastSlope;
        break;
    }
    case kCorrectSet: {
        CConfigCorSysCorrectParDlg dlg(this);
        dlg.m_nUsed = p.UseNum;
        dlg.m_north = p.szdCorrectX, dlg.m_east = p.szdCorrectY, dlg.m_height = p.szdCorrectH;
        if (dlg.DoModal() != IDOK)
            return;
        p.UseNum = dlg.m_nUsed;
        p.szdCorrectX = dlg.m_north, p.szdCorrectY = dlg.m_east, p.szdCorrectH = dlg.m_height;
        break;
    }
    case kFittingSet: {
        CConfigCorSysNiheParDlg dlg(this);
        dlg.m_nUsed = p.nNiheMode;
        // One list of addresses serves both copy loops, so coefficient i goes out to and returns
        // from the same field.
        double* a[6] = {&p.szdNiheA0, &p.szdNiheA1, &p.szdNiheA2, &p.szdNiheA3, &p.szdNiheA4, &p.szdNiheA5};
        for (int i = 0; i < 6; ++i)
            dlg.m_a[i] = *a[i];
        dlg.m_n0 = p.szdNiheX0, dlg.m_e0 = p.szdNiheY0;
        if (dlg.DoModal() != IDOK)
            return;
        p.nNiheMode = dlg.m_nUsed;
        for (int i = 0; i < 6; ++i)
            *a[i] = dlg.m_a[i];
        p.szdNiheX0 = dlg.m_n0, p.szdNiheY0 = dlg.m_e0;
        break;
    }
    case kProjectionSet: {
        CCOnfigCorSysProjectParDlg dlg(this);
        dlg.m_nKind = p.nTouYin;
        // The x fields carry north and the y fields east, as in the correction and vertical
        // blocks. Both copy directions must keep this pairing, or the offsets change axes.
        dlg.m_center = p.szdCenter, dlg.m_falseNorthing = p.szlTx, dlg.m_falseEasting = p.szlTy;
        dlg.m_scale = p.szdTk, dlg.m_longitude = p.szdTlon, dlg.m_height = p.szdTHigh;
        dlg.m_originLat = p.szdProjectLat;
        if (dlg.DoModal() != IDOK)
            return;
        p.nTouYin = dlg.m_nKind;
        p.szdCenter = dlg.m_center, p.szlTx = dlg.m_falseNorthing, p.szlTy = dlg.m_falseEasting;
        p.szdTk = dlg.m_scale, p.szdTlon = dlg.m_longitude, p.szdTHigh = dlg.m_height;
        p.szdProjectLat = dlg.m_originLat;
        break;
    }
    default: return;
    }
    StateTexts();
    UpdateData(FALSE);
    m_nameList.SetWindowText(m_name);
}

// Returns false both when the user cancels and when the chosen path is blank after trimming, so
// callers need only one test before using path.
bool CConfigCorSysDlg::ChooseParFile(bool save, std::wstring& path)
{
    CFileDlg dialog(this);
    dialog.AddFilter(L"*.par");
    dialog.SetShowAllFiles(true);
    dialog.SetDefaultExt(L".par");
    dialog.SetSaveMode(save);
    if (dialog.DoModal() != IDOK)
        return false;
    path = Trimmed(dialog.GetPathName());
    return !path.empty();
}

void CConfigCorSysDlg::ChooseFromFile()
{
    std::wstring path;
    if (!ChooseParFile(false, path)) {
        // The combo still stands on the open command here. Row 0 is selected again, then the text
        // is set separately, because m_name may be a typed name that differs from row 0.
        m_nameList.SetCurSel(0);
        m_nameList.SetWindowText(m_name);
        return;
    }
    // A file that cannot be read whole is said so and leaves the system being edited as it was.
    CCoordSysFile loaded;
    // Reading starts from a copy of the current values, so a field that Read does not set keeps
    // its present value once the copy is taken over.
    loaded.Params() = m_file.Params();
    if (!loaded.Read(path)) {
        MessageBoxW(GetSafeHwnd(), FormatW(LoadStringW(kStrNotRead).c_str(), path.c_str()), L"Warning",
                    MB_OK | MB_ICONWARNING);
        m_nameList.SetCurSel(0);
        m_nameList.SetWindowText(m_name);
        return;
    }
    m_file.Params() = loaded.Params();
    Refresh();
}

void CConfigCorSysDlg::SaveToFile()
{
    UpdateData(TRUE);
    // EditBlock stores the other blocks as they are confirmed, but the name lives only in m_name
    // until it is copied here, so this has to come before Write.
    m_file.Params().CorSysName = m_name;
    std::wstring path;
    if (!ChooseParFile(true, path))
        return;
    if (m_file.Write(path, 1))
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrSaved), LoadStringW(kStrTip), MB_OK | MB_ICONINFORMATION);
    else
        MessageBoxW(GetSafeHwnd(), LoadStringW(kStrNotWritten) + path + L" " + m_file.LastError(), L"Warning",
                    MB_OK | MB_ICONWARNING);
}

// The blocks are already in m_file by now, so only the name remains to be stored before closing.
void CConfigCorSysDlg::OnOK()
{
    UpdateData(TRUE);
    m_file.Params().CorSysName = m_name;
    EndDialog(IDOK);
}
