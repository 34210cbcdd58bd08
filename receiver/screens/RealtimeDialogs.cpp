/*
 * Lets the user choose and set up the source of corrections. The setting dialog opens the SBAS or
 * the external-source dialog, and the latter opens the access-point and status dialogs. A dialog
 * edits its own record and its caller takes that back after IDOK, so a refused entry or a cancel
 * leaves the caller's record alone. The status dialog runs one job of a command runner over a
 * transport; received data and a timer drive the runner, and its lines are copied into the list.
 * While it is open it takes over the link's second notification, which it must hand back when
 * destroyed.
 */
#include "receiver/screens/RealtimeDialogs.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/DataExchange.h"
#include "receiver/link/MountPointFile.h"
#include "receiver/screens/CorrectionHost.h"
#include "shell/helpers/FileNotRead.h"
#include "shell/helpers/LiveText.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParameterSet.h"

#include <algorithm>

namespace {
// These values are both the stored connection mode and the item positions in the connection combo,
// so the items of the dialog template have to keep this order. The same holds for the two types
// below.
constexpr int kModeCaster = 0, kModeSerial = 1, kModeModule = 2;
constexpr int kTypeSbas = 0, kTypeExternal = 1;
// Mount points a combo offers at most, as many as the list file gives back.
constexpr size_t kMaxMountPoints = 201;
// On reaching this many lines the list is emptied and filled on from there.
constexpr size_t kMaxStatusLines = 4000;
constexpr const wchar_t* kSecondCasterAddress = L"192.168.0.10";

// Setting dialog.
constexpr int kRealtimeType = 1087, kRealtimeSet = 1098, kAutoConnect = 1173;
// Access-point dialog.
constexpr int kApnName = 1107, kApnUser = 1108, kApnPassword = 1109;
// SBAS dialog.
constexpr int kSbasMode = 1006, kSbasList = 1007;
// External-source dialog.
constexpr int kSourceType = 1089, kConnection = 1090, kAddress = 1091, kMountPoint = 1092, kNetPort = 1093,
              kGet = 1094, kComPort = 1095, kBaud = 1096, kUser = 1097, kPassword = 1098, kAdvanced = 1106,
              kRead = 1107, kInterval = 1109, kDns = 1235;
// Status dialog.
constexpr int kStatusList = 1112, kStatusProgress = 1113;

struct SbasRow {
    const wchar_t *name, *type, *prn, *location;
};
// The number in the third column is what the settings store. Row order matters as well: the first
// ticked row becomes the first satellite.
constexpr SbasRow kSbasRows[] = {
    {L"MTSAT-1", L"MSAS", L"129", L"E140"},   {L"MTSAT-2", L"MSAS", L"137", L"E145"},
    {L"AOR-W", L"WAAS", L"122", L"W142"},     {L"POR", L"WAAS", L"134", L"E178"},
    {L"PanAm", L"WAAS", L"135", L"W133"},     {L"Anik", L"WAAS", L"138", L"W107.3"},
    {L"AOR-E", L"EGNOS", L"120", L"W15.5"},   {L"Artemis", L"EGNOS", L"124", L"E21.4"},
    {L"IOR-W", L"EGNOS", L"126", L"E64"},     {L"IOR-E", L"EGNOS", L"131", L"E64"},
};

// The 87 access-point names of mobile carriers offered in the name combo.
const wchar_t* const kAccessPoints[] = {
    L"cmnet", L"cmwap", L"uninet", L"uniwap", L"3gnet", L"3gwap", L"ctnet", L"ctwap", L"internet", L"web",
    L"wap", L"gprs", L"mobile", L"broadband", L"data", L"net", L"fast.t-mobile.com", L"epc.tmobile.com",
    L"vzwinternet", L"phone", L"nxtgenphone", L"wholesale", L"internet.telekom", L"web.vodafone.de",
    L"internet.eplus.de", L"mobile.vodafone.it", L"ibox.tim.it", L"internet.wind",
    L"tre.it", L"orange", L"orange.fr", L"websfr", L"free", L"mmsbouygtel.com", L"movistar.es", L"airtelwap.es",
    L"internet.vodafone.pt", L"internet.telecel.pt", L"three.co.uk", L"payandgo.o2.co.uk", L"mobile.o2.co.uk",
    L"everywhere", L"pp.vodafone.co.uk", L"giffgaff.com", L"live.vodafone.com", L"internet.tele2.se",
    L"online.telia.se", L"internet.netcom.no", L"telenor", L"internet.saunalahti", L"internet.dna.fi",
    L"internet.t-mobile.cz", L"internet.orange.sk", L"internet.vodafone.ro", L"live.vodafone.com.au",
    L"telstra.internet", L"yesinternet", L"vodafone", L"connect", L"airtelgprs.com", L"www", L"jionet",
    L"bsnlnet", L"imis", L"internet.globe.com.ph", L"smartlte", L"internet.maxis", L"celcom3g", L"diginet",
    L"e-ideas", L"sunsurf", L"indosatgprs", L"telkomsel", L"m3-world", L"3data", L"mworld", L"bb.truemove",
    L"internet.dtac", L"lte.ais", L"internet.beeline.ru", L"internet.mts.ru", L"internet.tele2.ru",
    L"internet.kyivstar.net", L"internet.claro.com.br", L"timbrasil.br", L"zap.vivo.com.br", L"internet.itelcel.com",
};

bool HasAny(const std::wstring& text, const wchar_t* characters)
{
    return text.find_first_of(characters) != std::wstring::npos;
}

void Warn(CWnd* owner, uint32_t id, const wchar_t* english)
{
    MessageBoxW(owner->GetSafeHwnd(), LiveString(id, english), L"Warning", MB_OK | MB_ICONWARNING);
}

// Stops at the first character that is no digit, so the interval item "10s" gives 10; text that
// does not start with a number gives 0.
int ReadDecimal(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// Selects the item with the text, adding it when the list lacks it.
void SelectText(CComboBox& combo, const std::wstring& text)
{
    int at = combo.FindStringExact(-1, text);
    if (at < 0)
        at = combo.AddString(text);
    combo.SetCurSel(at);
}

std::wstring ComboText(CComboBox& combo)
{
    // The window text also covers what was typed into an editable combo, which the selected item
    // would miss.
    return combo.GetWindowText();
}

// The item chosen, or `stored` while none is: a stored choice that is no item
// of the list (shown as nothing chosen) stays as it was.
int ChosenOr(const CComboBox& combo, int stored)
{
    const int chosen = combo.GetCurSel();
    return chosen >= 0 ? chosen : stored;
}
}  // namespace

void PlaceCorrectionDialog(CWnd& dialog) { dialog.SetWindowPos(nullptr, 0, 143, 477, 444, SWP_NOZORDER); }

// ---------------------------------------------------------------- setting dialog

void CConfigRealtimeConfigDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kRealtimeType, m_type);
    DDX_Control(dx, kAutoConnect, m_auto);
}

BOOL CConfigRealtimeConfigDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds m_type and m_auto; they can't be used before
    // it.
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    m_type.SetCurSel(m_record.nRealtimeType);
    m_auto.SetCheck(m_record.bAutoConnect ? BST_CHECKED : BST_UNCHECKED);
    EnableByType();
    return TRUE;
}

void CConfigRealtimeConfigDlg::EnableByType()
{
    const int type = m_type.GetCurSel();
    // With nothing chosen the type is -1 and both controls are disabled. Connecting automatically
    // applies to an external source alone.
    GetDlgItem(kRealtimeSet)->EnableWindow(type == kTypeSbas || type == kTypeExternal);
    GetDlgItem(kAutoConnect)->EnableWindow(type == kTypeExternal);
}

void CConfigRealtimeConfigDlg::Set()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    // What the inner dialog returns is stored and saved at once, so cancelling this dialog
    // afterwards does not undo it. The type chosen here is not part of that: m_record gets it in
    // OnOK. The external source is applied later, by RunRealtimeSettings.
    if (m_type.GetCurSel() == kTypeExternal) {
        CConfigRealtimeConfigExtSourceDlg source(m_record, this);
        if (source.DoModal() != IDOK)
            return;
        m_record = source.m_record;
        host->Params().m_RealtimePar = m_record;
        host->SaveParameters();
    } else if (m_type.GetCurSel() == kTypeSbas) {
        // Starts from the host's stored SBAS part rather than from m_record, then puts the result
        // into both. Unlike the external source it is also sent straight away, after it has been
        // saved.
        CConfigRealtimeConfigSBASDlg sbas(host->Params().m_RealtimePar.SBASPar, this);
        if (sbas.DoModal() != IDOK)
            return;
        m_record.SBASPar = sbas.m_sbas;
        host->Params().m_RealtimePar = m_record;
        host->SaveParameters();
        host->SendSbasAndMask();
    }
}

BOOL CConfigRealtimeConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kRealtimeType && HIWORD(wParam) == CBN_SELCHANGE) {
        EnableByType();
        return TRUE;
    }
    // Control ids are unique within one dialog only: 1098 is this button here and the password
    // field in the external-source dialog.
    if (LOWORD(wParam) == kRealtimeSet && HIWORD(wParam) == BN_CLICKED) {
        Set();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConfigRealtimeConfigDlg::OnOK()
{
    m_record.nRealtimeType = ChosenOr(m_type, m_record.nRealtimeType);
    m_record.bAutoConnect = m_auto.GetCheck() == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}

bool RunRealtimeSettings(CWnd* owner)
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return false;
    CConfigRealtimeConfigDlg dialog(host->Params().m_RealtimePar, owner);
    if (dialog.DoModal() != IDOK)
        return false;
    // The host's parameters are replaced first, so that saving and applying both find the new
    // record there.
    host->Params().m_RealtimePar = dialog.m_record;
    host->SaveParameters();
    host->ApplyDiffSource();
    return true;
}

// ---------------------------------------------------------------- access point

BOOL CConfigRealtimeConfigExtsourceAdvanceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    if (auto* names = dynamic_cast<CComboBox*>(GetDlgItem(kApnName))) {
        // Emptying a combo clears its edit text too, so the stored name is set after the list is
        // filled.
        names->ResetContent();
        for (const wchar_t* apn : kAccessPoints)
            names->AddString(apn);
    }
    GetDlgItem(kApnName)->SetWindowText(m_apn.strAPNServ);
    GetDlgItem(kApnUser)->SetWindowText(m_apn.strUser);
    GetDlgItem(kApnPassword)->SetWindowText(m_apn.strPassword);
    return TRUE;
}

void CConfigRealtimeConfigExtsourceAdvanceDlg::OnOK()
{
    // The entries are gathered in a local record, so m_apn keeps its old values when one of them
    // is refused and the dialog stays open.
    AccessPointPar apn;
    apn.strAPNServ = GetDlgItem(kApnName)->GetWindowText();
    apn.strUser = GetDlgItem(kApnUser)->GetWindowText();
    apn.strPassword = GetDlgItem(kApnPassword)->GetWindowText();
    // The module's commands are comma-separated lines with no escaping.
    for (const std::wstring* field : {&apn.strAPNServ, &apn.strUser, &apn.strPassword})
        if (HasAny(*field, L",\r\n")) {
            Warn(this, 9424, L"Address, User, Password and APN Can't Hold Commas or Line Breaks!");
            return;
        }
    m_apn = apn;
    CDialog::OnOK();
}

// ---------------------------------------------------------------- SBAS

void CConfigRealtimeConfigSBASDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kSbasMode, m_mode);
    DDX_Control(dx, kSbasList, m_list);
}

BOOL CConfigRealtimeConfigSBASDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    // The check boxes have to exist before SetCheck can tick a row.
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const std::wstring headings[] = {LiveString(385, L"Name"), LiveString(158, L"Type"), L"GPS",
                                     LiveString(8153, L"Location")};
    const int widths[] = {110, 90, 60, 170};
    for (int c = 0; c < 4; ++c)
        m_list.InsertColumn(c, headings[c], LVCFMT_LEFT, widths[c]);
    int row = 0;
    for (const SbasRow& r : kSbasRows) {
        m_list.InsertItem(row, r.name);
        m_list.SetItemText(row, 1, r.type);
        m_list.SetItemText(row, 2, r.prn);
        m_list.SetItemText(row, 3, r.location);
        // This compares text, not pointers, as one side is a std::wstring. A stored "129" ticks
        // the first row; an empty number ticks none. A stored number that the table lacks ticks
        // nothing either and is therefore dropped on OK.
        m_list.SetCheck(row, r.prn == m_sbas.strSat1Prn || r.prn == m_sbas.strSat2Prn);
        ++row;
    }
    m_mode.SetCurSel(m_sbas.nMode);
    return TRUE;
}

void CConfigRealtimeConfigSBASDlg::OnOK()
{
    // Collected in table order, whatever the stored order was: with 120 stored first and 129
    // second, OK gives 129 as the first satellite and 120 as the second.
    std::vector<std::wstring> checked;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetCheck(row))
            checked.push_back(m_list.GetItemText(row, 2));
    if (checked.size() > 2) {
        Warn(this, 439, L"The SBAS Number Couldn't More Than 2!");
        return;
    }
    // An unchecked satellite is no longer tracked.
    m_sbas.strSat1Prn = checked.size() > 0 ? checked[0] : std::wstring();
    m_sbas.strSat2Prn = checked.size() > 1 ? checked[1] : std::wstring();
    m_sbas.nMode = ChosenOr(m_mode, m_sbas.nMode);
    CDialog::OnOK();
}

// ---------------------------------------------------------------- external source

void CConfigRealtimeConfigExtSourceDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kSourceType, m_type);
    DDX_Control(dx, kConnection, m_connection);
    DDX_Control(dx, kAddress, m_address);
    DDX_Control(dx, kMountPoint, m_mountPoint);
    DDX_Control(dx, kComPort, m_com);
    DDX_Control(dx, kBaud, m_baud);
    DDX_Control(dx, kInterval, m_interval);
    DDX_Control(dx, kDns, m_dns);
}

BOOL CConfigRealtimeConfigExtSourceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    // The do-not-send item reads in the user's language.
    if (m_interval.GetCount() > 0) {
        // The item goes back to position 0, because TakeControls reads that position, not its
        // text, as an interval of 0.
        m_interval.DeleteString(0);
        m_interval.InsertString(0, LiveString(414, L"Don't Send"));
    }
    bool refused = false;
    FillMountPoints(ReadMountPointFile(&refused));
    if (refused)
        WarnIfFileNotRead(MountPointFilePath());
    FillControls();
    return TRUE;
}

void CConfigRealtimeConfigExtSourceDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show)
        PlaceCorrectionDialog(*this);
}

void CConfigRealtimeConfigExtSourceDlg::FillMountPoints(const std::vector<std::wstring>& entries)
{
    // Blank entries are skipped and the rest is cut off at the limit. If nothing is left the combo
    // keeps the list it had, so an empty result does not wipe the choices.
    std::vector<std::wstring> kept;
    for (const std::wstring& e : entries)
        if (!Trimmed(e).empty() && kept.size() < kMaxMountPoints)
            kept.push_back(e);
    if (kept.empty())
        return;
    // ResetContent also clears the edit text, so what the user typed is kept aside and put back.
    const std::wstring typed = ComboText(m_mountPoint);
    m_mountPoint.ResetContent();
    for (const std::wstring& e : kept)
        m_mountPoint.AddString(e);
    m_mountPoint.SetWindowText(typed);
}

void CConfigRealtimeConfigExtSourceDlg::FillControls()
{
    const RealtimePar& r = m_record;
    m_type.SetCurSel(r.nExtSourceType);
    m_connection.SetCurSel(r.nExtSourceConnectMode);
    m_dns.SetCheck(r.bDNS ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(kNetPort)->SetWindowText(FormatW(L"%d", r.nNetPort));
    m_mountPoint.SetWindowText(r.strNetMountpoint);
    GetDlgItem(kUser)->SetWindowText(r.strNetUser);
    GetDlgItem(kPassword)->SetWindowText(r.strNetPassword);
    SelectText(m_com, FormatW(L"COM%d", r.nCOMPort));
    SelectText(m_baud, FormatW(L"%d", r.nCOMBaud));
    // Interval 0 is the do-not-send item; 10 selects "10s", which is added if the list lacks it.
    if (r.nSendGGAInterval == 0)
        m_interval.SetCurSel(0);
    else
        SelectText(m_interval, FormatW(L"%ds", r.nSendGGAInterval));
    // Both calls read the connection mode, and the first also the DNS box, from the controls, so
    // those have to be set before.
    FillAddressList();
    EnableByConnection();
}

void CConfigRealtimeConfigExtSourceDlg::FillAddressList()
{
    // A host name is offered just for the module with the DNS box ticked; otherwise the list holds
    // numeric addresses. Either way the text shown comes from m_record, so an address typed but
    // not yet taken is replaced.
    const bool byName = m_connection.GetCurSel() == kModeModule && m_dns.GetCheck() == BST_CHECKED;
    m_address.ResetContent();
    if (byName) {
        m_address.AddString(kDefaultCasterHost);
        m_address.SetWindowText(m_record.strNetDNS);
    } else {
        m_address.AddString(kDefaultCasterAddress);
        m_address.AddString(kSecondCasterAddress);
        m_address.SetWindowText(m_record.strNetIP);
    }
}

void CConfigRealtimeConfigExtSourceDlg::EnableByConnection()
{
    const int mode = m_connection.GetCurSel();
    // With no mode chosen all three groups below are disabled. The module uses the network fields
    // as well as its own buttons.
    const bool network = mode == kModeCaster || mode == kModeModule;
    for (int id : {kAddress, kNetPort, kMountPoint, kGet, kUser, kPassword})
        GetDlgItem(id)->EnableWindow(network);
    for (int id : {kAdvanced, kRead, kDns})
        GetDlgItem(id)->EnableWindow(mode == kModeModule);
    for (int id : {kComPort, kBaud})
        GetDlgItem(id)->EnableWindow(mode == kModeSerial);
}

// Fills `out` from the controls. `whole` is true for OK and false for fetching mount points, which
// leaves interval, port and baud rate as they are. `out` has to come in as a copy of the current
// record: choices not made keep its values, and it may be half changed when false is returned, so
// callers take it over only on true.
bool CConfigRealtimeConfigExtSourceDlg::TakeControls(RealtimePar& out, bool whole)
{
    out.nExtSourceType = ChosenOr(m_type, out.nExtSourceType);
    out.nExtSourceConnectMode = ChosenOr(m_connection, out.nExtSourceConnectMode);
    out.bDNS = m_dns.GetCheck() == BST_CHECKED ? 1 : 0;
    const std::wstring address = ComboText(m_address);
    const std::wstring port = GetDlgItem(kNetPort)->GetWindowText();
    std::wstring mountPoint = ComboText(m_mountPoint);
    const std::wstring user = GetDlgItem(kUser)->GetWindowText();
    const std::wstring password = GetDlgItem(kPassword)->GetWindowText();
    // "BASE/1004/RTCM" becomes "BASE"; without a '/' find gives npos and the whole text stays.
    if (whole)  // a list entry is the mount point, its identifier and format joined by '/'
        mountPoint = mountPoint.substr(0, mountPoint.find(L'/'));
    // The network fields are checked where they are in use (and enabled).
    if (out.nExtSourceConnectMode == kModeCaster || out.nExtSourceConnectMode == kModeModule) {
        // Text without a number reads as 0, which is no valid port and is refused below.
        const int portNumber = ReadDecimal(port);
        if (IsNonFiniteEntry(port) || !InRange(Quantity::kTcpPort, portNumber)) {
            Warn(this, 9426, L"The Port Must be From 1 to 65535!");
            GotoDlgCtrl(GetDlgItem(kNetPort));
            return false;
        }
        if (HasAny(mountPoint, L" \t,\r\n")) {
            Warn(this, 9423, L"The Mount Point Can't Hold Blanks, Commas or Line Breaks!");
            return false;
        }
        for (const std::wstring* field : {&address, &user, &password})
            if (HasAny(*field, L",\r\n")) {
                Warn(this, 9424, L"Address, User, Password and APN Can't Hold Commas or Line Breaks!");
                return false;
            }
        // NTRIP sends name and password as HTTP Basic credentials joined by ':', and the first ':'
        // ends the name. The password may hold one, so just the name is checked.
        if (HasAny(user, L":")) {
            Warn(this, 9425, L"The User Name Can't Hold ':'!");
            return false;
        }
    }
    // One of the two address fields is written and the other keeps its stored value, so switching
    // between name and number later finds both.
    if (out.bDNS && (whole ? out.nExtSourceConnectMode == kModeModule : true))
        out.strNetDNS = address;
    else
        out.strNetIP = address;
    out.nNetPort = ReadDecimal(port);
    out.strNetMountpoint = mountPoint;
    out.strNetUser = user;
    out.strNetPassword = password;
    if (whole) {
        // Position 0 and no choice both mean 0, so here an unmade choice does not keep the stored
        // value.
        out.nSendGGAInterval = m_interval.GetCurSel() <= 0 ? 0 : ReadDecimal(ComboText(m_interval));
        const std::wstring com = ComboText(m_com);
        // "COM12" loses its first three characters and gives 12. Text shorter than four characters
        // is read as it is, since there is nothing to cut.
        out.nCOMPort = ReadDecimal(com.size() >= 4 ? com.substr(3) : com);
        out.nCOMBaud = ReadDecimal(ComboText(m_baud));
    }
    return true;
}

void CConfigRealtimeConfigExtSourceDlg::Get()
{
    RealtimePar record = m_record;
    if (!TakeControls(record, false))
        return;
    // The typed values are taken over before the job runs and stay in m_record even if the user
    // cancels it; nothing goes to the host until the outer dialogs return IDOK.
    m_record = record;
    CConfigRealtimeConfigStateDlg status(CConfigRealtimeConfigStateDlg::Job::kGetMountPoints, m_record, this);
    // The status dialog has to outlive this call, because its runner holds the save error and the
    // mount points used below.
    const INT_PTR result = status.DoModal();
    // Said once the job's window is gone, however it was closed.
    if (const std::wstring& reason = status.Runner().listNotSaved; !reason.empty())
        MessageBoxW(GetSafeHwnd(),
                    FormatW(LiveString(8476, L"The mount-point list could not be saved; the list from before stays:\r\n%s").c_str(),
                            MessageOnLines(reason).c_str()),
                    L"Warning", MB_OK | MB_ICONWARNING);
    if (result != IDOK)
        return;
    FillMountPoints(status.Runner().mountPoints);
}

void CConfigRealtimeConfigExtSourceDlg::Read()
{
    CConfigRealtimeConfigStateDlg status(CConfigRealtimeConfigStateDlg::Job::kReadModule, m_record, this);
    // OK closes the status dialog at any time, even before the module has answered, so bReadOK is
    // needed besides the dialog's result. On success the controls are refilled, which replaces
    // anything typed but not taken over.
    if (status.DoModal() != IDOK || !status.Runner().bReadOK)
        return;
    m_record = status.Runner().settings;
    FillControls();
}

BOOL CConfigRealtimeConfigExtSourceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kConnection && code == CBN_SELCHANGE) {
        // The address list depends on the connection mode as well: leaving the module mode turns a
        // host name back into the numeric address.
        EnableByConnection();
        FillAddressList();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kDns: FillAddressList(); return TRUE;
        case kGet: Get(); return TRUE;
        case kRead: Read(); return TRUE;
        case kAdvanced: {
            // The access point is changed in m_record only; cancelling the external-source dialog
            // drops it.
            CConfigRealtimeConfigExtsourceAdvanceDlg apn(m_record.APNPar, this);
            if (apn.DoModal() == IDOK)
                m_record.APNPar = apn.m_apn;
            return TRUE;
        }
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConfigRealtimeConfigExtSourceDlg::OnOK()
{
    RealtimePar record = m_record;
    if (!TakeControls(record, true))
        return;
    m_record = record;
    if (m_record.nExtSourceConnectMode == kModeModule) {
        // The job's outcome is not looked at: the settings are kept and the dialog closes with
        // IDOK even if the user ends the job early.
        CConfigRealtimeConfigStateDlg status(CConfigRealtimeConfigStateDlg::Job::kSetModule, m_record, this);
        status.DoModal();
    }
    CDialog::OnOK();
}

// ---------------------------------------------------------------- status dialog

// The link the jobs run on: the program's correction link, or, for a caster's
// mount points, a connection of the dialog's own to the address being typed.
class CConfigRealtimeConfigStateDlg::Transport : public LinkCommandTransport {
public:
    // socket_ is given the address of this object's own record_, which is declared before it and
    // so already built. Copying or moving a transport would leave that address pointing at the old
    // object.
    Transport(const RealtimePar& record, bool ownCaster) : record_(record), own_(ownCaster), socket_(&record_) {}
    void SetWindow(HWND window) { window_ = window; }
    bool IsOpen() override
    {
        if (own_)
            return socket_.IsConnected() != 0;
        ICorrectionHost* host = CorrectionHost();
        return host && host->Link().IsOpen();
    }
    bool Open() override
    {
        if (own_) {
            // The window has to be named before connecting, so that the socket can report to it
            // from the start.
            socket_.SetNotify(window_, UM_LINKDATA);
            return socket_.Connect(record_.strNetIP, static_cast<UINT>(record_.nNetPort)) != 0;
        }
        ICorrectionHost* host = CorrectionHost();
        return host && host->OpenLink();
    }
    bool SendString(const std::wstring& text) override
    {
        // The job's login word is no caster request: the request follows it.
        if (own_)
            return true;
        ICorrectionHost* host = CorrectionHost();
        return host && host->Link().SendString(text);
    }
    void RequestSourceTable() override
    {
        if (own_) {
            // On the dialog's own connection the table is requested successfully at most once;
            // after a failed attempt the flag stays false and the next call tries again.
            if (!requested_)
                requested_ = socket_.SendNtripRequest(true) != 0;
            return;
        }
        if (ICorrectionHost* host = CorrectionHost())
            host->Link().Socket().SendNtripRequest(true);
    }
    int ConnectMode() override { return record_.nExtSourceConnectMode; }
    // Only the dialog's own connection is closed here. The program's link is shared and stays open
    // after the job.
    void Close()
    {
        if (own_)
            socket_.Close();
    }

private:
    RealtimePar record_;
    bool own_;
    CClientSocket socket_;
    HWND window_ = 0;
    bool requested_ = false;
};

CConfigRealtimeConfigStateDlg::CConfigRealtimeConfigStateDlg(Job job, const RealtimePar& record, CWnd* parent)
    : CDialog(kTemplate, parent), m_record(record), m_job(job)
{
    // Mount points of a directly reached caster are fetched over a separate connection, so an
    // address can be tried without touching the running link. With the module, and for the other
    // jobs, the program's link is used.
    const bool ownCaster = job == Job::kGetMountPoints && record.nExtSourceConnectMode == kModeCaster;
    // The runner works on this transport by reference, so the transport comes first. The job is
    // queued here but starts in OnInitDialog, once there is a window to report to.
    m_transport = std::make_unique<Transport>(record, ownCaster);
    m_runner = std::make_unique<CLinkCommandRunner>(*m_transport, record);
    switch (job) {
    case Job::kGetMountPoints: QueueGetMountPointJob(*m_runner, record); break;
    case Job::kReadModule: QueueReadModuleJob(*m_runner); break;
    case Job::kSetModule: QueueSetModuleJob(*m_runner, record); break;
    }
}

// Defined here because Transport is complete in this file only, and deleting it through the
// unique_ptr needs the full type.
CConfigRealtimeConfigStateDlg::~CConfigRealtimeConfigStateDlg() = default;

void CConfigRealtimeConfigStateDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kStatusList, m_list);
    DDX_Control(dx, kStatusProgress, m_progress);
}

BOOL CConfigRealtimeConfigStateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    m_list.SetHorizontalExtent(2000);
    SetTimer(kTimerId, 3000);
    switch (m_job) {
    case Job::kGetMountPoints: SetWindowText(LiveString(9427, L"Get Mount Point") + L"..."); break;
    case Job::kReadModule: SetWindowText(LiveString(9428, L"Read GPRS Parameter") + L"..."); break;
    case Job::kSetModule: break;
    }
    // The window handle exists from here on, and Start may open the connection, which needs it.
    m_transport->SetWindow(GetSafeHwnd());
    if (ICorrectionHost* host = CorrectionHost()) {
        // The receiver set before is read first, as SetSecondNotify replaces it; OnDestroy gives
        // it back.
        m_previousSecond = host->Link().SecondWindow();
        m_previousMessage = host->Link().SecondMessage();
        host->Link().SetSecondNotify(GetSafeHwnd(), UM_LINKDATA);
        host->Link().SetJobRunning(true);
    }
    // If the job can't start the dialog opens all the same, and whatever lines the runner has by
    // then are shown.
    if (m_runner->Start())
        m_progress.SetRange32(0, m_runner->ProgressRange());
    ShowProgress();
    return TRUE;
}

void CConfigRealtimeConfigStateDlg::ShowProgress()
{
    const auto& lines = m_runner->StatusLines();
    // m_shown counts the runner's lines, not the list's, so it is not reset when the list is
    // emptied: the line at index 4000 becomes the first of a fresh list and no line is shown
    // twice.
    for (; m_shown < lines.size(); ++m_shown) {
        if (static_cast<size_t>(m_list.GetCount()) >= kMaxStatusLines)
            m_list.ResetContent();
        m_list.AddString(lines[m_shown]);
    }
    if (m_list.GetCount() > 0)
        m_list.EnsureVisible(m_list.GetCount() - 1);
    m_progress.SetPos(m_runner->Progress());
}

bool CConfigRealtimeConfigStateDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_LINKDATA) {
        // wParam is the address of the bytes and lParam their count. An empty report is ignored
        // but still counts as handled.
        if (wParam && lParam > 0) {
            m_runner->OnLinkData(reinterpret_cast<const char*>(wParam), static_cast<size_t>(lParam));
            ShowProgress();
        }
        result = 0;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CConfigRealtimeConfigStateDlg::OnTimer(uintptr_t id)
{
    if (id != kTimerId) {
        CDialog::OnTimer(id);
        return;
    }
    // Ticks come every 3000 ms, so the runner notices a missing answer in steps of three seconds
    // at best.
    m_runner->OnTimer();
    ShowProgress();
}

BOOL CConfigRealtimeConfigStateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kStatusList && HIWORD(wParam) == LBN_SELCHANGE && m_list.GetCurSel() >= 0) {
        const std::wstring line = m_list.GetText(m_list.GetCurSel());
        const std::wstring prefix = MountPointLinePrefix();
        // The prefix may stand anywhere in the line; what follows it is shown, blanks trimmed.
        // Lines without it, or with nothing after it, show no message.
        const size_t at = line.find(prefix);
        if (at != std::wstring::npos) {
            const std::wstring mountPoint = Trimmed(line.substr(at + prefix.size()));
            if (!mountPoint.empty())
                MessageBoxW(GetSafeHwnd(), mountPoint, LiveString(9429, L"Mount Point"), MB_OK);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConfigRealtimeConfigStateDlg::End()
{
    // Runs before the base class closes the dialog, while the window that owns the timer still
    // exists. Without stopping the timer and the connection first, the runner could go on with its
    // job during closing.
    KillTimer(kTimerId);
    m_transport->Close();
    if (ICorrectionHost* host = CorrectionHost())
        host->Link().SetJobRunning(false);
}

void CConfigRealtimeConfigStateDlg::OnOK()
{
    End();
    CDialog::OnOK();
}

void CConfigRealtimeConfigStateDlg::OnCancel()
{
    End();
    CDialog::OnCancel();
}

void CConfigRealtimeConfigStateDlg::OnDestroy()
{
    if (ICorrectionHost* host = CorrectionHost()) {
        // Repeats what End did, for a window that is destroyed without OK or Cancel.
        host->Link().SetJobRunning(false);
        // The link must not keep the handle of a window that is gone: the earlier receiver gets
        // its place back, or the place is cleared if there was none.
        if (m_previousSecond)
            host->Link().SetSecondNotify(m_previousSecond, m_previousMessage);
        else
            host->Link().ClearSecondNotify();
    }
    CDialog::OnDestroy();
}
