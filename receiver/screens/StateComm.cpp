/*
 * Shows what arrives on the receiver port in a form view and sends typed or preset commands back
 * through that port. Once Register has named this window to the port, blocks come in as UM_GPSDATA
 * and pass through OnMessage to Receive, which counts them and picks the decoded, hexadecimal or
 * text display. Button and combo events enter at OnCommand, where UpdateData moves values between
 * the controls and the members. The port and its parameters are reached through the correction
 * host, which is looked up at each use and may be absent.
 */
#include "receiver/screens/StateComm.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/ui/DataExchange.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/screens/CorrectionHost.h"
#include "receiver/screens/LinkText.h"
#include "shell/helpers/LiveText.h"

namespace {
constexpr int kList = 1014, kPresets = 1023, kSend = 1025, kClear = 1095, kDisplay = 1027, kHex = 1030,
              kParse = 1032, kOpen = 1099, kCount = 1034, kCommand = 1035, kPort = 1036;
// Compared once per block, before its lines are added, so the list can grow past 500 until the
// next block empties it.
constexpr size_t kMaxListLines = 500;
// Counts characters, not bytes: at three characters per byte, a line without CR LF is cut after
// 334 bytes, at 1002 characters.
constexpr size_t kMaxHexLine = 1000;


// The TURNBAUD entries are not written to the port as text: SendCommand catches them and calls
// SetBaud instead.
const wchar_t* const kEnglishPresets[] = {
    L"$JOFF", L"$JI", L"$JSHOW", L"$JBIN,1,1", L"$JBIN,2,1", L"$JBIN,80,1", L"$JBIN,93,1", L"$JBIN,94,1",
    L"$JBIN,95,1", L"$JBIN,96,1", L"$JBIN,97,1", L"$JBIN,98,1", L"$JBIN,99,.2", L"$JBAUD,9600", L"$JBAUD,19200",
    L"$JBAUD,38400", L"$JBAUD,57600", L"$JBAUD,9600,OTHER", L"$JBAUD,19200,OTHER", L"$JBAUD,38400,OTHER",
    L"$JBAUD,57600,OTHER", L"$JRESET", L"$JDIFF,NONE", L"$JDIFF,WAAS", L"$JDIFF,OTHER", L"$JSAVE",
    L"TURNBAUD9600", L"TURNBAUD19200", L"TURNBAUD38400", L"TURNBAUD57600"};
const wchar_t* const kChinesePresets[] = {L"$JI", L"$JOFF", L"$JBIN,,", L"$JMASK,", L"$JBAUD,9600",
                                          L"$JBAUD,9600,OTHER", L"$JASC,,1", L"$JSAVE", L"TURNBAUD9600",
                                          L"TURNBAUD19200", L"TURNBAUD38400", L"TURNBAUD57600"};
}  // namespace

void CStateComm::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kPresets, m_presets);
    DDX_Control(dx, kPort, m_port);
    DDX_Control(dx, kSend, m_send);
    DDX_Control(dx, kOpen, m_open);
    DDX_CBIndex(dx, kPort, m_portIndex);
    DDX_Text(dx, kCount, m_countText);
    DDX_Text(dx, kCommand, m_command);
    DDX_Check(dx, kDisplay, m_display);
    DDX_Check(dx, kHex, m_hex);
    DDX_Check(dx, kParse, m_parse);
}

void CStateComm::OnInitialUpdate()
{
    // The base call comes first, since the list and combo members must be bound to their controls
    // before they are filled.
    CFormView::OnInitialUpdate();
    for (const wchar_t* p : PresetCommands(kEnglishPresets, kChinesePresets))
        m_presets.AddString(p);
    Register();
    m_list.SetHorizontalExtent(2000);
    FillPortCombo();
    m_countText = FormatW(L"%ld", m_bytes);
    UpdateData(FALSE);
    ShowOpenState();
}

void CStateComm::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    m_active = activate != FALSE;
    if (!activate)
        return;
    // The port, its parameters or its open state may have changed while the view was inactive, so
    // the notification, label and buttons are set again.
    Register();
    FillPortCombo();
    UpdateData(FALSE);
    ShowOpenState();
}

void CStateComm::Register()
{
    if (ICorrectionHost* host = CorrectionHost())
        host->GpsPort().SetSecondNotify(GetSafeHwnd(), UM_GPSDATA);
}

void CStateComm::FillPortCombo()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    const SerialPortPar& port = host->Params().m_PublicPar.GPSCOM;
    // The combo is rebuilt to hold one entry, such as GPS(COM3,9600). Emptying it drops the
    // selection, which the UpdateData(FALSE) in both callers restores from m_portIndex.
    m_port.ResetContent();
    m_port.AddString(FormatW(L"GPS(COM%d,%d)", port.nCOM, port.nBaud));
    m_portIndex = 0;
}

void CStateComm::ShowOpenState()
{
    ICorrectionHost* host = CorrectionHost();
    const bool open = host && host->GpsPort().IsOpen();
    m_open.SetWindowText(open ? LiveString(190, L"Close") : LiveString(1104, L"Open"));
    m_send.EnableWindow(open);
}

void CStateComm::OpenOrClose()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    if (host->GpsPort().IsOpen()) {
        host->GpsPort().Close();
        Sleep(100);
    } else if (host->StartGpsPort()) {
        // The total restarts only when the port did start; after a failed attempt the old count
        // stays.
        m_bytes = 0;
        Register();
    }
    ShowOpenState();
}

void CStateComm::SendCommand()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    UpdateData(TRUE);
    // A command containing TURNBAUD ends here whatever the outcome: with a rate of 0 or less, or
    // when SetBaud refuses, there is no message and nothing is written.
    if (m_command.find(L"TURNBAUD") != std::wstring::npos) {
        const long rate = TurnBaudRate(m_command);
        if (rate > 0 && host->GpsPort().SetBaud(static_cast<DWORD>(rate)))
            MessageBoxW(GetSafeHwnd(),
                        FormatW(L"%s<%d>\xFF01", LiveString(188, L"Turn Baud Successful!").c_str(), static_cast<int>(rate)),
                        LiveString(164, L"Tip"), MB_OK);
        return;
    }
    host->GpsPort().Write(m_command);
}

BOOL CStateComm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kOpen && code == BN_CLICKED) {
        OpenOrClose();
        return TRUE;
    }
    if (id == kSend && code == BN_CLICKED) {
        SendCommand();
        return TRUE;
    }
    if (id == kClear && code == BN_CLICKED) {
        m_list.ResetContent();
        return TRUE;
    }
    if (id == kPresets && code == CBN_SELCHANGE) {
        // The controls are read first, so that the UpdateData(FALSE) below does not put old member
        // values over the other fields. The line ending is added to the field because SendCommand
        // passes its text on as it stands.
        UpdateData(TRUE);
        if (m_presets.GetCurSel() >= 0)
            m_command = m_presets.GetLBText(m_presets.GetCurSel()) + L"\r\n";
        UpdateData(FALSE);
        return TRUE;
    }
    if ((id == kDisplay || id == kHex || id == kParse) && code == BN_CLICKED) {
        UpdateData(TRUE);
        // Hexadecimal and decoded display exclude each other: ticking one clears the other, and
        // with both clear the block is shown as text.
        if (id == kHex && m_hex)
            m_parse = 0;
        if (id == kParse && m_parse)
            m_hex = 0;
        UpdateData(FALSE);
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

bool CStateComm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_GPSDATA) {
        // wParam holds the address of the block and lParam its length in bytes. A null or empty
        // block is skipped, yet the message still counts as handled.
        if (wParam && lParam > 0)
            Receive(reinterpret_cast<const uint8_t*>(wParam), static_cast<size_t>(lParam));
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CStateComm::Receive(const uint8_t* bytes, size_t count)
{
    // While the view is inactive, bytes are neither counted nor shown. With the display box
    // cleared they are still counted.
    if (!m_active)
        return;
    m_bytes += static_cast<long>(count);
    if (CWnd* c = GetDlgItem(kCount))
        c->SetWindowText(FormatW(L"%ld", m_bytes));
    if (!m_display)
        return;
    if (static_cast<size_t>(m_list.GetCount()) > kMaxListLines)
        m_list.ResetContent();
    if (m_parse)
        ShowDecoded(bytes, count);
    else if (m_hex)
        ShowHex(bytes, count);
    else
        ShowText(bytes, count);
    if (m_list.GetCount() > 0) {
        m_list.SetCurSel(m_list.GetCount() - 1);
        m_list.EnsureVisible(m_list.GetCount() - 1);
    }
}

void CStateComm::AddLine(const std::wstring& line) { m_list.AddString(line); }

void CStateComm::ShowDecoded(const uint8_t* bytes, size_t count)
{
    // One block can complete several messages or none, so the ids are walked and each one's fields
    // are read from the decoder.
    if (!m_decoder.Parse(bytes, count))
        return;
    for (int32_t id : m_decoder.DecodedIds()) {
        switch (id) {
        case kMsgPosition: {
            const PositionMessage& p = m_decoder.Position();
            AddLine(FormatW(L"1#  Lat:%.6f, Lon:%.6f,Alt:%.3f", p.latitude, p.longitude, p.height));
            AddLine(FormatW(L"    %02d:%02d:%2f., %d-%d-%d", p.utc.hour, p.utc.minute, p.utc.second, p.utc.month,
                            p.utc.day, p.utc.year));
            AddLine(FormatW(L"    Age:%d,Nav:%d,Sat:%d", p.diffAge, p.navMode, p.satCount));
            break;
        }
        case kMsgDop: {
            const DopMessage& d = m_decoder.Dop();
            AddLine(FormatW(L"2#  Hdop:%.2f,Vdop:%.2f,Trk:%d,Use:%d", d.hdop, d.vdop, d.satsTracked, d.satsUsed));
            break;
        }
        // This text goes to the list without formatting, so a single percent sign is enough; the
        // 96 line below passes through FormatW and has to double it.
        case kMsgIonoUtc: AddLine(L"%94#  ..."); break;
        case kMsgEphemeris: AddLine(L"%95#  ..."); break;
        case kMsgRawObservation: {
            const RawObservationMessage& r = m_decoder.Raw96();
            AddLine(FormatW(L"%%96#  Weeks:%d, Seconds:%.1f, ...", r.week, r.SecondsOfWeek()));
            break;
        }
        case kMsgChannels: {
            AddLine(L"99#");
            const auto& channels = m_decoder.Channels();
            for (size_t i = 0; i < channels.size(); ++i) {
                const SatInfoRecord& s = channels[i];
                AddLine(FormatW(L"%02d  PRN:%3d,SNR:%4.1f,A:%2d,E:%2d,State:%2d", static_cast<int>(i), s.prn,
                                s.snr, s.azimuth, s.elevation, s.status));
            }
            break;
        }
        default: AddLine(FormatW(L"%02d#  Unknow", id)); break;
        }
    }
}

void CStateComm::ShowHex(const uint8_t* bytes, size_t count)
{
    std::wstring line;
    uint8_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        line += FormatW(L"%02X ", bytes[i]);
        // A line ends after CR LF, whose bytes stay visible as 0D 0A, or at the length limit. The
        // previous byte is forgotten between blocks, and what is left over is shown at once
        // instead of waiting.
        if ((bytes[i] == 10 && previous == 13) || line.size() >= kMaxHexLine) {
            AddLine(line);
            line.clear();
        }
        previous = bytes[i];
    }
    if (!line.empty())
        AddLine(line);
}

void CStateComm::ShowText(const uint8_t* bytes, size_t count)
{
    std::string line;
    bool first = true;
    // Only the first line finished in a block continues the text kept from the block before; later
    // lines stand alone. Clearing m_partial here keeps that text from being shown twice.
    auto flush = [&] {
        AddLine(MbToWide(first ? m_partial + line : line));
        if (first)
            m_partial.clear();
        first = false;
        line.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        line.push_back(static_cast<char>(bytes[i]));
        const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n';
        if (crlf) {
            line.resize(line.size() - 2);
            flush();
        } else if (line.size() >= kTextLineBytes) {
            flush();
        }
    }
    // The rest waits for the next block, bounded like any line.
    m_partial = first ? m_partial + line : line;
    // With 300 bytes kept and 250 more without a line end, the 550 bytes are shown now, so fewer
    // than 502 are ever carried into the next block.
    if (m_partial.size() >= kTextLineBytes) {
        AddLine(MbToWide(m_partial));
        m_partial.clear();
    }
}
