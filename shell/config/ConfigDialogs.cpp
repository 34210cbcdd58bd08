/*
 * Fills the controls of the settings dialogs from their members, and on OK reads them back, checks
 * them and closes only when the values are accepted. A caller sets the members before DoModal and
 * takes them over after IDOK. Values that the lists cannot represent are kept unless the user
 * chooses or types something else, so opening a dialog and pressing OK does not alter them. The
 * recording and units dialogs open further dialogs on copies of their settings and take the result
 * only when that inner dialog ends with OK.
 */
#include "shell/config/ConfigDialogs.h"

#include "platform/base/Format.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/DataExchange.h"
#include "shell/helpers/ValueRange.h"

#include <cmath>
#include <cwctype>

namespace {

// Recording dialog.
constexpr int kAntennaText = 1078, kSetButton = 1098, kCondition = 1065, kPdop = 1066, kStd = 1067, kForm = 1068,
              kSmooth = 1069, kElementMode = 1064, kInterval = 1080, kExtProperty = 1081;
constexpr UINT kStrSmooth = 515, kStrPdop = 516, kStrStd = 517, kStrInterval = 518;
constexpr UINT kGearBitmap = 143, kGearDisabledBitmap = 172;

// Receiver settings.
constexpr int kMaskList = 1331, kPortList = 1360, kBaudList = 1361;

// Units and NMEA output.
constexpr int kZoneList = 1176, kOrderList = 1334, kNmeaList = 1335;
constexpr UINT kStrZone = 375;
// 1334 and 1335 repeat kOrderList and kNmeaList. That works because GetDlgItem looks only inside
// one dialog, and the two pairs belong to different dialogs.
constexpr int kNmeaPort = 1334, kNmeaBaud = 1335, kDefault = 1008;
constexpr UINT kStrReceiverPort = 9440, kStrModulePort = 9441;
constexpr int kGga = 1183, kZda = 1187, kGll = 1184, kRmc = 1188, kGsa = 1185, kGsv = 1186;

constexpr int kColorSample = 1274;
constexpr int kSendList = 1070;

// Null when the control is missing or is no combo box; the helpers below then do nothing or report
// -1, the same value as for no selection.
CComboBox* Combo(const CWnd* dialog, int id) { return dynamic_cast<CComboBox*>(dialog->GetDlgItem(id)); }

// The item that is the text is selected; an editable box shows any other text
// as it stands, a drop-down list then has nothing chosen.
void ShowComboText(const CWnd* dialog, int id, const std::wstring& text)
{
    // The exchange takes a changeable string, so it works on a copy; false means from the variable
    // to the control.
    std::wstring shown = text;
    CDataExchange dx(const_cast<CWnd*>(dialog), false);
    DDX_CBString(&dx, id, shown);
}

std::wstring ControlText(const CWnd* dialog, int id)
{
    const CWnd* control = dialog->GetDlgItem(id);
    return control ? control->GetWindowText() : std::wstring();
}

int ComboIndex(const CWnd* dialog, int id)
{
    const CComboBox* combo = Combo(dialog, id);
    return combo ? combo->GetCurSel() : -1;
}

// The item chosen in a drop-down list, or `stored` while nothing is (a stored
// choice that is no item of the list stays as it was).
int ChosenIndex(const CWnd* dialog, int id, int stored)
{
    int index = stored;
    CDataExchange dx(const_cast<CWnd*>(dialog), true);
    // The exchange runs from control to variable here, and index enters it already holding the
    // stored choice.
    DDX_CBIndex(&dx, id, index);
    return index;
}

void SetComboIndex(const CWnd* dialog, int id, int index)
{
    if (CComboBox* combo = Combo(dialog, id))
        combo->SetCurSel(index);
}

std::wstring Trimmed(const std::wstring& s)
{
    const size_t b = s.find_first_not_of(L" \t");
    // Text made only of blanks has to leave here, since there is no first or last character to cut
    // at.
    if (b == std::wstring::npos)
        return L"";
    return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

// A number typed in full, or 0 when the text is not one, so that the range
// checks answer anything else with their own message.
double NumberOrZero(const std::wstring& text)
{
    const std::optional<double> v = ParseDouble(text);
    // NaN and infinity also become 0. A NaN would otherwise slip past a floor such as dMaxPDOP <
    // 1.0, because comparing with it is false.
    return v && std::isfinite(*v) ? *v : 0.0;
}

// "5s", "20m", "2.5": a number, then at most the unit the list shows.
double IntervalOfText(const std::wstring& text)
{
    const std::wstring t = Trimmed(text);
    const wchar_t* end = nullptr;
    const double v = WcsToD(t.c_str(), &end);
    // No number at the start gives 0, which the interval's floor of 1 in OnOK then refuses.
    if (end == t.c_str() || !std::isfinite(v))
        return 0.0;
    const std::wstring rest = Trimmed(end);
    // "20m" and "5 s" give 20 and 5, while "5km" gives 0 because of the unknown rest.
    return rest.empty() || rest == L"s" || rest == L"m" ? v : 0.0;
}

void SetCheck(const CWnd* dialog, int id, int value)
{
    if (auto* box = dynamic_cast<CButton*>(dialog->GetDlgItem(id)))
        box->SetCheck(value ? 1 : 0);
}

int GetCheck(const CWnd* dialog, int id)
{
    const auto* box = dynamic_cast<const CButton*>(dialog->GetDlgItem(id));
    return box && box->GetCheck() ? 1 : 0;
}

}  // namespace

// Accepts an optional minus, one or two digits of hours up to 24, and optionally a point followed
// by minutes and seconds as digits, not as a decimal fraction. "-3.30" is three hours thirty
// minutes and passes; "5.75" would be 75 minutes and fails. A plus sign or an empty text fails
// too.
bool ValidZoneText(const std::wstring& text)
{
    const std::wstring t = Trimmed(text);
    size_t i = 0;
    if (i < t.size() && t[i] == L'-')
        ++i;
    const size_t hoursStart = i;
    while (i < t.size() && std::iswdigit(t[i]))
        ++i;
    if (i == hoursStart || i - hoursStart > 2)
        return false;
    // At most two digits get this far, so the conversion cannot overflow.
    const int hours = std::stoi(t.substr(hoursStart, i - hoursStart));
    if (hours > 24)
        return false;
    if (i == t.size())
        return true;
    if (t[i] != L'.')
        return false;
    std::wstring fraction = t.substr(i + 1);
    if (fraction.empty() || fraction.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    // Padded on the right to four digits, so "3" becomes "3000", 30 minutes and 0 seconds. Digits
    // after the fourth are accepted but not evaluated.
    fraction.resize(std::max<size_t>(fraction.size(), 4), L'0');
    const int minutes = std::stoi(fraction.substr(0, 2));
    const int seconds = std::stoi(fraction.substr(2, 2));
    return minutes < 60 && seconds < 60;
}

int PortOfText(const std::wstring& text)
{
    // Cuts the three letters in front by position: "COM5" leaves "5". Text shorter than four
    // characters is read whole, so "12" is port 12.
    const std::wstring digits = text.size() >= 4 ? text.substr(3) : text;
    return WcsToL(digits.c_str(), nullptr, 10);
}

// Background colour.

void CConfigColorSetDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kColorSample, m_sample); }

BOOL CConfigColorSetDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // Runs DoDataExchange, which attaches m_sample to its control; the colour can be set only
    // after that.
    UpdateData(FALSE);
    m_sample.SetColor(m_color);
    return TRUE;
}

BOOL CConfigColorSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kColorSample && HIWORD(wParam) == BN_CLICKED) {
        CColorDialog chooser(m_color, CC_FULLOPEN | CC_RGBINIT, this);
        if (chooser.DoModal() == IDOK) {
            // The member changes as soon as the chooser is accepted, so the caller has to look at
            // this dialog's own result to tell OK from Cancel.
            m_color = chooser.GetColor();
            m_sample.SetColor(m_color);
        }
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

// Receiver settings.

BOOL CConfigGPSSetDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    ShowComboText(this, kMaskList, FormatW(L"%d", m_nMask));
    ShowComboText(this, kPortList, FormatW(L"COM%d", m_nPort));
    ShowComboText(this, kBaudList, FormatW(L"%d", m_nBaud));
    return TRUE;
}

void CConfigGPSSetDlg::OnOK()
{
    // The mask goes to the receiver and is saved there: one that leaves no
    // satellite above it must not get that far.
    const std::optional<int32_t> mask = ParseInt32(ControlText(this, kMaskList));
    // Text that is no whole number gets the same message as a mask out of range. Nothing has been
    // stored at this point, so a refusal leaves all members as they were.
    if (!mask || !InRange(Quantity::kElevationMask, *mask)) {
        Refuse(kMaskList, IDS_MASK_RANGE);
        return;
    }
    m_nMask = *mask;
    // A port or speed stored that the lists do not hold stays while nothing else is chosen.
    if (ComboIndex(this, kPortList) >= 0)
        m_nPort = PortOfText(ControlText(this, kPortList));
    if (ComboIndex(this, kBaudList) >= 0)
        m_nBaud = WcsToL(ControlText(this, kBaudList).c_str(), nullptr, 10);
    EndDialog(IDOK);
}

// Recording settings.

void CConfigRecordDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kSetButton, m_set);
    DDX_Control(dx, kInterval, m_interval);
}

BOOL CConfigRecordDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    m_set.m_nNormalId = kGearBitmap;
    m_set.m_nPressedId = kGearBitmap;
    m_set.m_nDisabledId = kGearDisabledBitmap;
    // Attaches m_set and m_interval; RefreshElementMode below works on m_interval directly and
    // relies on it.
    UpdateData(FALSE);
    if (CWnd* antenna = GetDlgItem(kAntennaText))
        antenna->SetWindowText(FormatW(L"%.3fm", m_par.AntPar.dHgt));
    SetComboIndex(this, kCondition, m_par.nRecordCondition);
    // The number is kept together with the rounded text shown for it. A stored 2.456 appears as
    // "2.46", and OnOK returns to 2.456 while that text is untouched instead of saving the rounded
    // value.
    m_shownPdop = {m_par.dMaxPDOP, FormatW(L"%.2f", m_par.dMaxPDOP)};
    m_shownStd = {m_par.dMaxStandardDeviationOfResiduals, FormatW(L"%.3f", m_par.dMaxStandardDeviationOfResiduals)};
    ShowComboText(this, kPdop, m_shownPdop.text);
    ShowComboText(this, kStd, m_shownStd.text);
    SetComboIndex(this, kForm, m_par.nRecordForm);
    ShowComboText(this, kSmooth, FormatW(L"%d", m_par.nSmoothTimes));
    SetComboIndex(this, kElementMode, m_par.nElementMode);
    SetComboIndex(this, kExtProperty, m_par.nUseExtProperty);
    // Both refreshes read the lists' current selections, so they must come after the form and the
    // element mode have been set.
    RefreshElementMode();
    RefreshSmoothing();
    return TRUE;
}

// Rebuilds the interval list for the selected mode: times for 1, distances for 2, empty and
// disabled otherwise. It starts again from the stored interval, so a value typed before a change
// of mode is dropped, and a stored 5 reads "5s" in one mode and "5.00m" in the other.
void CConfigRecordDlg::RefreshElementMode()
{
    const int mode = ComboIndex(this, kElementMode);
    m_interval.ResetContent();
    m_interval.EnableWindow(mode == 1 || mode == 2);
    m_shownInterval = {m_par.nElementInterval, L""};
    if (mode == 1) {
        for (const wchar_t* item : {L"1s", L"2s", L"5s", L"10s", L"15s", L"20s", L"30s", L"60s"})
            m_interval.AddString(item);
        // Only whole seconds are shown: a stored 2.5 appears as "2s" and remains 2.5 as long as
        // the text is not edited.
        m_shownInterval.text = FormatW(L"%ds", static_cast<int>(m_par.nElementInterval));
        ShowComboText(this, kInterval, m_shownInterval.text);
    } else if (mode == 2) {
        for (const wchar_t* item : {L"5m", L"10m", L"20m", L"50m", L"100m", L"150m", L"200m"})
            m_interval.AddString(item);
        m_shownInterval.text = FormatW(L"%.2fm", m_par.nElementInterval);
        ShowComboText(this, kInterval, m_shownInterval.text);
    } else {
        m_interval.SetWindowText(L"");
    }
}

void CConfigRecordDlg::RefreshSmoothing()
{
    // Smoothing counts only for form 1, the same condition under which OnOK checks it.
    if (CWnd* smooth = GetDlgItem(kSmooth))
        smooth->EnableWindow(ComboIndex(this, kForm) == 1);
}

namespace {
TemplateManagerRunner& TemplateManager()
{
    // Created at first use, so a runner can be set even during static initialisation of another
    // module.
    static TemplateManagerRunner runner;
    return runner;
}
}  // namespace

void SetTemplateManagerRunner(TemplateManagerRunner runner) { TemplateManager() = std::move(runner); }

BOOL CConfigRecordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == kExtProperty) {
        // Without a runner, choosing this item just changes the selection.
        if (ComboIndex(this, kExtProperty) == 1 && TemplateManager())
            TemplateManager()(this);
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == kElementMode) {
        RefreshElementMode();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == kForm) {
        RefreshSmoothing();
        return TRUE;
    }
    if (code == BN_CLICKED && id == kSetButton) {
        // The antenna dialog works on copies. An accepted height goes straight into m_par, which
        // OnOK later takes as its starting point, and the label is rewritten in the format used at
        // the start.
        CConfigRecordAntSetDlg antenna(this);
        antenna.m_dHgt = m_par.AntPar.dHgt;
        antenna.m_nMakesureMode = m_par.AntPar.nMakesureMode;
        if (antenna.DoModal() == IDOK) {
            m_par.AntPar.dHgt = antenna.m_dHgt;
            m_par.AntPar.nMakesureMode = antenna.m_nMakesureMode;
            if (CWnd* text = GetDlgItem(kAntennaText))
                text->SetWindowText(FormatW(L"%.3fm", m_par.AntPar.dHgt));
        }
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CConfigRecordDlg::OnOK()
{
    // Everything is collected in a copy, so a refused value leaves m_par unchanged and the next
    // attempt is still compared with the original settings.
    RecordPar p = m_par;
    p.nElementMode = ChosenIndex(this, kElementMode, m_par.nElementMode);
    // By hand the interval list is empty and disabled: the stored interval stays.
    const auto read = [this](const ShownNumber& shown, int id, double (*parse)(const std::wstring&)) {
        const std::wstring text = ControlText(this, id);
        // Edited text is parsed, untouched text gives back the stored number in full precision.
        return shown.Untouched(text) ? shown.stored : parse(text);
    };
    if (p.nElementMode == 1 || p.nElementMode == 2)
        p.nElementInterval = read(m_shownInterval, kInterval, IntervalOfText);
    p.nRecordCondition = ChosenIndex(this, kCondition, m_par.nRecordCondition);
    p.dMaxPDOP = read(m_shownPdop, kPdop, NumberOrZero);
    p.dMaxStandardDeviationOfResiduals = read(m_shownStd, kStd, NumberOrZero);
    p.nRecordForm = ChosenIndex(this, kForm, m_par.nRecordForm);
    // Unreadable text keeps the old count while smoothing is off. With form 1 it becomes 0, so
    // that the check below refuses it.
    if (const std::optional<int32_t> n = ParseInt32(ControlText(this, kSmooth)))
        p.nSmoothTimes = *n;
    else if (p.nRecordForm == 1)
        p.nSmoothTimes = 0;
    p.nUseExtProperty = ChosenIndex(this, kExtProperty, m_par.nUseExtProperty);

    // From here each failed check names its control, shows its message and returns with the dialog
    // still open; the first failure in this order is the one reported.
    if (p.nRecordForm == 1 && p.nSmoothTimes < 1) {
        Refuse(kSmooth, kStrSmooth);
        return;
    }
    if (p.dMaxPDOP < 1.0) {
        Refuse(kPdop, kStrPdop);
        return;
    }
    // The limit itself is refused: 0.05 fails and 0.051 passes.
    if (p.dMaxStandardDeviationOfResiduals - 0.05 < 0.0001) {
        Refuse(kStd, kStrStd);
        return;
    }
    // A small tolerance below 1 absorbs rounding: 0.99995 passes, 0.999 does not. Without an
    // interval mode the stored number is not checked.
    if ((p.nElementMode == 1 || p.nElementMode == 2) && p.nElementInterval - 1.0 < -0.0001) {
        Refuse(kInterval, kStrInterval);
        return;
    }
    // Above the floors each has its own message for, no value a receiver or a surveyor has.
    const bool timed = p.nElementMode == 1, spaced = p.nElementMode == 2;
    // Each row is checked only when its value differs from the stored one, so an old setting
    // outside today's range does not block a change to another field. The interval is measured
    // against a time or a distance range, depending on the mode.
    const struct {
        bool checked;
        Quantity q;
        double value;
        int control;
    } ranges[] = {
        {p.nRecordForm == 1 && p.nSmoothTimes != m_par.nSmoothTimes, Quantity::kSmoothingCount, double(p.nSmoothTimes), kSmooth},
        {p.dMaxPDOP != m_shownPdop.stored, Quantity::kMaxPdop, p.dMaxPDOP, kPdop},
        {p.dMaxStandardDeviationOfResiduals != m_shownStd.stored, Quantity::kMaxStd, p.dMaxStandardDeviationOfResiduals, kStd},
        {(timed || spaced) && p.nElementInterval != m_shownInterval.stored,
         timed ? Quantity::kTimeInterval : Quantity::kDistanceInterval, p.nElementInterval, kInterval},
    };
    for (const auto& r : ranges)
        if (r.checked && !InRange(r.q, r.value)) {
            Refuse(r.control, RangeWarning(r.q));
            return;
        }
    m_par = p;
    EndDialog(IDOK);
}

// NMEA output.

BOOL CConfigUnitSetNMEAOutputDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    ShowComboText(this, kNmeaPort, FormatW(L"COM%d", m_par.COMPar.nCOM));
    ShowComboText(this, kNmeaBaud, FormatW(L"%d", m_par.COMPar.nBaud));
    SetCheck(this, kGga, m_par.bGGA);
    SetCheck(this, kZda, m_par.bZDA);
    SetCheck(this, kGll, m_par.bGLL);
    SetCheck(this, kRmc, m_par.bRMC);
    SetCheck(this, kGsa, m_par.bGSA);
    SetCheck(this, kGsv, m_par.bGSV);
    return TRUE;
}

BOOL CConfigUnitSetNMEAOutputDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Resets only the six sentence boxes, leaving port and speed alone; m_par is not touched
    // before OK.
    if (LOWORD(wParam) == kDefault && HIWORD(wParam) == BN_CLICKED) {
        SetCheck(this, kGga, 1);
        SetCheck(this, kZda, 1);
        SetCheck(this, kGll, 0);
        SetCheck(this, kRmc, 0);
        SetCheck(this, kGsa, 1);
        SetCheck(this, kGsv, 1);
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CConfigUnitSetNMEAOutputDlg::OnOK()
{
    // A port or speed stored that the lists do not hold stays while nothing else is chosen.
    const std::wstring port = Trimmed(ControlText(this, kNmeaPort));
    const std::wstring baud = Trimmed(ControlText(this, kNmeaBaud));
    if (!port.empty()) {
        // Only a positive number is compared with the ports in use, so a port member of 0 cannot
        // cause a refusal. The check comes before anything is written to m_par.
        const int com = PortOfText(port);
        // The port is already open for the receiver or its module: the output would never open.
        if (com > 0 && (com == m_receiverPort || com == m_modulePort)) {
            // When both ports are the same, the receiver's message is the one shown.
            Refuse(kNmeaPort, FormatW(LoadStringW(com == m_receiverPort ? kStrReceiverPort : kStrModulePort).c_str(), com));
            return;
        }
        m_par.COMPar.nCOM = com;
    }
    if (!baud.empty())
        m_par.COMPar.nBaud = WcsToL(baud.c_str(), nullptr, 10);
    m_par.bGGA = GetCheck(this, kGga);
    m_par.bZDA = GetCheck(this, kZda);
    m_par.bGLL = GetCheck(this, kGll);
    m_par.bRMC = GetCheck(this, kRmc);
    m_par.bGSA = GetCheck(this, kGsa);
    m_par.bGSV = GetCheck(this, kGsv);
    EndDialog(IDOK);
}

// Units, zone and NMEA output switch.

BOOL CConfigUnitSetDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    ShowComboText(this, kZoneList, m_par.strZone);
    SetComboIndex(this, kOrderList, m_par.nNEDisplayType);
    // Any nonzero switch selects item 1, so the list index and the flag mean the same.
    SetComboIndex(this, kNmeaList, m_par.NMEAOutputPar.bOutput ? 1 : 0);
    return TRUE;
}

BOOL CConfigUnitSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kNmeaList && HIWORD(wParam) == CBN_SELCHANGE) {
        // Choosing item 1 opens the output settings, which also need the two occupied ports for
        // their clash check. Cancelling there keeps the earlier output settings; the switch itself
        // is read from the list in OnOK.
        if (ComboIndex(this, kNmeaList) == 1) {
            CConfigUnitSetNMEAOutputDlg output(this);
            output.m_par = m_par.NMEAOutputPar;
            output.m_receiverPort = m_receiverPort;
            output.m_modulePort = m_modulePort;
            if (output.DoModal() == IDOK)
                m_par.NMEAOutputPar = output.m_par;
        }
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

void CConfigUnitSetDlg::OnOK()
{
    // A zone left as it was shown is kept as it was stored (an empty one is read as
    // UTC): only a typed zone is held to the zone's form.
    const std::wstring zone = ControlText(this, kZoneList);
    if (zone != m_par.strZone && !ValidZoneText(zone)) {
        AfxMessageBox(LoadStringW(kStrZone));
        if (CWnd* list = GetDlgItem(kZoneList))
            GotoDlgCtrl(list);
        return;
    }
    m_par.strZone = zone;
    m_par.nNEDisplayType = ChosenIndex(this, kOrderList, m_par.nNEDisplayType);
    // Written last, over the value that came along with the output settings; no selection counts
    // as off.
    m_par.NMEAOutputPar.bOutput = ComboIndex(this, kNmeaList) == 1 ? 1 : 0;
    EndDialog(IDOK);
}

// Send-to-server.

BOOL CConfigSurveilleDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // The list runs opposite to the flag: item 0 sends, item 1 does not.
    SetComboIndex(this, kSendList, m_bSend ? 0 : 1);
    return TRUE;
}

void CConfigSurveilleDlg::OnOK()
{
    // With nothing selected the index is -1, which is stored as not sending.
    m_bSend = ComboIndex(this, kSendList) == 0 ? 1 : 0;
    EndDialog(IDOK);
}
