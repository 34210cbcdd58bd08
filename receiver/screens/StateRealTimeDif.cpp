/*
 * Shows the traffic on the correction link and runs short command dialogues with the module behind
 * it. Blocks arrive as UM_LINKDATA and Receive feeds the same bytes twice: to the RTCM decoder,
 * whose messages go to one list, and to the line splitter, whose lines go to the other list and on
 * to HandleLine. A button starts a sequence through StartSequence; NextStep then makes the front
 * of the queue the current step and SendStep sends it. HandleLine moves on when the expected reply
 * appears, while OnTimer repeats the command or gives the step up.
 */
#include "receiver/screens/StateRealTimeDif.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "platform/ui/DataExchange.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/screens/CorrectionHost.h"
#include "shell/helpers/LiveText.h"

namespace {
constexpr int kLines = 1014, kMessages = 1015, kPresets = 1023, kSend = 1025, kClear = 1095, kDisplay = 1027,
              kOpen = 1099, kCount = 1034, kCommand = 1035, kLink = 1036, kSignal = 1110, kStatus = 1111,
              kTest = 1112, kSave = 1096;
// Serves both as the timer period and as the amount OnTimer takes off a step's remaining seconds,
// so the two stay in agreement.
constexpr int kTickSeconds = 3;
constexpr size_t kMaxMessages = 4000;
// Lower than kMaxMessages and checked after each decoded RTCM message, so a running correction
// stream empties the message list at 501 entries, sequence messages included.
constexpr size_t kMaxRtcmMessages = 500;
constexpr size_t kMaxLines = 2000;
// Values compared with nExtSourceConnectMode; they decide which sequence buttons are shown and
// whether the timer refreshes the open state.
constexpr int kModeCaster = 0, kModeSerial = 1, kModeModule = 2;


LinkCommandStep Step(const wchar_t* command, const wchar_t* reply, int seconds, uint32_t sending,
                     const wchar_t* sendingText, uint32_t success, const wchar_t* successText, uint32_t timeout,
                     const wchar_t* timeoutText)
{
    LinkCommandStep s;
    s.strCommand = command;
    s.strReply = reply;
    s.nSeconds = seconds;
    // A text id of 0 stands for no text: the pointer beside it, which may then be null, is not
    // used, and AddMessage later ignores the empty string.
    s.strProgressText = sending ? LiveString(sending, sendingText) : std::wstring();
    s.strSuccessText = success ? LiveString(success, successText) : std::wstring();
    s.strTimeoutText = timeout ? LiveString(timeout, timeoutText) : std::wstring();
    return s;
}

LinkCommandStep ConnectStep()
{
    // Has no timeout text, so an unanswered connect ends silently and the sequence goes on to its
    // finishing message.
    return Step(L"VARNO,OPEN\r\n", L"CONNECT", 10, 279, L"Connect to Server...", 280, L"Connect to Server Successful!",
                0, nullptr);
}

// The TURNBAUD entries become SetModuleBaud calls in SendCommand. The GGA sentence ends in a
// checksum over its characters, so a changed field needs a new value after the asterisk.
const wchar_t* const kEnglishPresets[] = {
    L"VARNO,READALL", L"VARNO,RESET,ON", L"VARNO,OPEN", L"VARNO,CLOSE", L"VARNO,DEBUG", L"VARNO,DIRECT",
    L"VARNO,CSQ", L"VARNO,IPSET,127.0.0.1,6060,RTK", L"VARNO,APN,CMNET,,,", L"VARNO,MODEGPRS", L"VARNO,MODENTRIP",
    L"VARNO,SAVECONFIG", L"TURNBAUD9600", L"TURNBAUD19200", L"TURNBAUD38400", L"TURNBAUD57600",
    L"$GPGGA,020000.00,3954.4500,N,11623.8320,E,1,08,1.0,50.0,M,-8.0,M,,*7B"};
const wchar_t* const kChinesePresets[] = {
    L"VARNO,READALL", L"VARNO,RESET,ON", L"VARNO,OPEN", L"VARNO,CLOSE", L"VARNO,CSQ", L"TURNBAUD9600",
    L"TURNBAUD19200", L"TURNBAUD38400", L"TURNBAUD57600",
    L"$GPGGA,020000.00,3954.4500,N,11623.8320,E,1,08,1.0,50.0,M,-8.0,M,,*7B"};
}  // namespace

void CStateRealTimeDif::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kLines, m_lines);
    DDX_Control(dx, kMessages, m_messages);
    DDX_Control(dx, kPresets, m_presets);
    DDX_Control(dx, kLink, m_link);
    DDX_Control(dx, kSend, m_send);
    DDX_Control(dx, kOpen, m_open);
    DDX_Control(dx, kSignal, m_signal);
    DDX_Control(dx, kStatus, m_status);
    DDX_Control(dx, kTest, m_test);
    DDX_Check(dx, kDisplay, m_display);
    DDX_CBIndex(dx, kLink, m_linkIndex);
    DDX_Text(dx, kCount, m_countText);
    DDX_Text(dx, kCommand, m_command);
}

void CStateRealTimeDif::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    for (const wchar_t* p : PresetCommands(kEnglishPresets, kChinesePresets))
        m_presets.AddString(p);
    Register();
    m_lines.SetHorizontalExtent(2000);
    FillLinkCombo();
    ShowSequenceButtons();
    SetTimer(kTimerId, kTickSeconds * 1000);
    m_countText = FormatW(L"%ld", m_bytes);
    UpdateData(FALSE);
    ShowOpenState();
}

void CStateRealTimeDif::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    m_active = activate != FALSE;
    if (!activate)
        return;
    // The settings may have changed while another view was in front, so the target label, the
    // buttons for the connection mode and the open state are built again.
    FillLinkCombo();
    Register();
    ShowSequenceButtons();
    UpdateData(FALSE);
    ShowOpenState();
}

void CStateRealTimeDif::OnDestroy()
{
    CFormView::OnDestroy();
    KillTimer(kTimerId);
}

void CStateRealTimeDif::Register()
{
    if (ICorrectionHost* host = CorrectionHost())
        host->Link().SetSecondNotify(GetSafeHwnd(), UM_LINKDATA);
}

void CStateRealTimeDif::FillLinkCombo()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    m_link.ResetContent();
    m_link.AddString(host->Link().DescribeTarget());
    m_linkIndex = 0;
}

void CStateRealTimeDif::ShowSequenceButtons()
{
    ICorrectionHost* host = CorrectionHost();
    // Without a host the mode counts as serial, which hides all three sequence buttons. A caster
    // shows the test button alone, and a module shows signal, status and test.
    const int mode = host ? host->Params().m_RealtimePar.nExtSourceConnectMode : kModeSerial;
    m_signal.ShowWindow(mode == kModeModule ? SW_SHOW : SW_HIDE);
    m_status.ShowWindow(mode == kModeModule ? SW_SHOW : SW_HIDE);
    m_test.ShowWindow(mode == kModeSerial ? SW_HIDE : SW_SHOW);
}

void CStateRealTimeDif::ShowOpenState()
{
    ICorrectionHost* host = CorrectionHost();
    const bool open = host && host->Link().IsOpen();
    m_open.SetWindowText(open ? LiveString(190, L"Close") : LiveString(1104, L"Open"));
    for (CButton* b : {&m_send, &m_signal, &m_status, &m_test})
        b->EnableWindow(open);
    // Saving depends on whether the host can offer a file choice, not on the link, so received
    // lines can still be saved after closing.
    if (CWnd* save = GetDlgItem(kSave))
        save->EnableWindow(host && host->CanChooseFiles());
}

void CStateRealTimeDif::OpenOrClose()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    if (host->Link().IsOpen()) {
        // The running sequence is dropped before the link closes; otherwise the timer would go on
        // counting down and reporting timeouts for steps that can no longer be sent.
        m_queue.clear();
        m_current.reset();
        host->CloseLink();
    } else {
        // Registered before the link opens, so that bytes arriving right at the start already
        // reach this view.
        Register();
        if (host->OpenLink())
            m_bytes = 0;
    }
    ShowOpenState();
}

void CStateRealTimeDif::SendCommand()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    UpdateData(TRUE);
    if (m_command.find(L"TURNBAUD") != std::wstring::npos) {
        const long rate = TurnBaudRate(m_command);
        if (rate > 0 && host->Link().SetModuleBaud(static_cast<DWORD>(rate)))
            MessageBoxW(GetSafeHwnd(),
                        FormatW(L"%s<%d>!", LiveString(188, L"Turn Baud Successful!").c_str(), static_cast<int>(rate)),
                        LiveString(164, L"Tip"), MB_OK);
        return;
    }
    if (!host->Link().SendString(m_command))
        MessageBoxW(GetSafeHwnd(), LiveString(189, L"Send Command Failed!"), L"Warning", MB_OK | MB_ICONWARNING);
}

void CStateRealTimeDif::SaveLines()
{
    ICorrectionHost* host = CorrectionHost();
    std::wstring path;
    if (!host || !host->ChooseSaveFile(this, L"*.dat", L".dat", path))
        return;
    // Writes the lines the list still holds. Receive empties the list once it passes kMaxLines, so
    // earlier lines are not in the file.
    std::string bytes;
    for (int i = 0; i < m_lines.GetCount(); ++i)
        bytes += WideToMb(m_lines.GetText(i)) + "\r\n";
    if (const FileResult written = SafeWriteFile(path, bytes); !written) {
        MessageBoxW(GetSafeHwnd(), LiveString(9422, L"Saving Data Failed!") + L"\r\n" + written.message, L"Warning",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    MessageBoxW(GetSafeHwnd(), LiveString(263, L"Saving Data Complete!\r\nThe File Path:") + path, LiveString(164, L"Tip"),
                MB_OK);
}

BOOL CStateRealTimeDif::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case kOpen: OpenOrClose(); return TRUE;
        case kSend: SendCommand(); return TRUE;
        case kClear:
            m_lines.ResetContent();
            m_messages.ResetContent();
            return TRUE;
        case kSave: SaveLines(); return TRUE;
        case kDisplay: UpdateData(TRUE); return TRUE;
        case kSignal:
            // The order matters: the signal is asked for first, then the connection is opened
            // again with the step shared with the test sequence.
            StartSequence({Step(L"VARNO,CSQ\r\n", L"VARNO,CSQ", 10, 270, L"Get Signal Intensity...", 271,
                                L"Get Signal Intensity Successful!", 272, L"Get Signal Intensity Timeout!"),
                           ConnectStep()},
                          LiveString(281, L"Finished Sending Get Signal Intensity Command!"));
            return TRUE;
        case kStatus:
            StartSequence({Step(L"VARNO,STATUS\r\n", L"VARNO,STATUS", 10, 282, L"Get Status...", 283,
                                L"Get Status Successful!", 284, L"Get Status Timeout!")},
                          LiveString(285, L"Finished Sending Get Status Command!"));
            return TRUE;
        case kTest:
            // The module is disconnected, its settings are read, it is restarted and then
            // connected. A step that times out does not stop the ones after it.
            StartSequence({Step(L"VARNO,CLOSE\r\n", L"OK", 10, 264, L"Disconnect...", 265, L"Disconnect Successful!", 266,
                                L"Disconnect Timeout!"),
                           Step(L"VARNO,READALL\r\n", L"VARNO,ALL,", 10, 286, L"Read Config...", 287,
                                L"Read Config Successful!", 288, L"Read Config Timeout!"),
                           Step(L"VARNO,RESET,ON\r\n", L"VARNO,RESET,OK", 5, 289, L"Module Restart...", 290,
                                L"Module Restart Successful!", 291, L"Module Restart Timeout!"),
                           Step(L" ", L"CONNECT", 30, 0, nullptr, 0, nullptr, 0, nullptr), ConnectStep()},
                          LiveString(292, L"Finished Sending Test Command!"));
            return TRUE;
        default: break;
        }
    }
    if (id == kPresets && code == CBN_SELCHANGE) {
        UpdateData(TRUE);
        if (m_presets.GetCurSel() >= 0)
            m_command = m_presets.GetLBText(m_presets.GetCurSel()) + L"\r\n";
        UpdateData(FALSE);
        return TRUE;
    }
    if (id == kLines && code == LBN_DBLCLK && m_lines.GetCurSel() >= 0) {
        UpdateData(TRUE);
        m_command = m_lines.GetText(m_lines.GetCurSel());
        UpdateData(FALSE);
        return TRUE;
    }
    if (id == kMessages && code == LBN_DBLCLK && m_messages.GetCurSel() >= 0) {
        MessageBoxW(GetSafeHwnd(), m_messages.GetText(m_messages.GetCurSel()), LiveString(164, L"Tip"), MB_OK);
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

void CStateRealTimeDif::OnTimer(uintptr_t id)
{
    if (id != kTimerId) {
        CFormView::OnTimer(id);
        return;
    }
    if (m_current) {
        // A step of 10 seconds goes through 7, 4 and 1, repeating its command each time, and times
        // out at -2 on the fourth tick. As the timer runs freely, that is 9 to 12 seconds after
        // the step began. A remainder of exactly 0 still sends once more.
        m_current->nSeconds -= kTickSeconds;
        if (m_current->nSeconds < 0) {
            AddMessage(m_current->strTimeoutText);
            NextStep();
        } else {
            SendStep();
        }
    }
    ICorrectionHost* host = CorrectionHost();
    // A caster link can change state without a click in this view, so its buttons are brought up
    // to date at each tick.
    if (m_active && host && host->Params().m_RealtimePar.nExtSourceConnectMode == kModeCaster)
        ShowOpenState();
}

bool CStateRealTimeDif::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_LINKDATA) {
        if (wParam && lParam > 0)
            Receive(reinterpret_cast<const uint8_t*>(wParam), static_cast<size_t>(lParam));
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CStateRealTimeDif::AddMessage(const std::wstring& text)
{
    if (!m_display || text.empty())
        return;
    if (static_cast<size_t>(m_messages.GetCount()) > kMaxMessages)
        m_messages.ResetContent();
    const int at = m_messages.AddString(text);
    m_messages.SetCurSel(at);
    m_messages.EnsureVisible(at);
}

void CStateRealTimeDif::Receive(const uint8_t* bytes, size_t count)
{
    // With the display off or the view inactive, bytes are neither counted nor searched for
    // replies, so a running step then advances only through its timeout.
    if (!m_active || !m_display)
        return;
    m_bytes += static_cast<long>(count);
    m_countText = FormatW(L"%ld", m_bytes);
    // The count is written straight to its control, because UpdateData(FALSE) would also overwrite
    // a command being typed.
    if (CWnd* c = GetDlgItem(kCount))
        c->SetWindowText(m_countText);
    for (size_t i = 0; i < count; ++i) {
        if (m_rtcm.InputByte(bytes[i]) != 1)
            continue;
        // The flag is cleared once the position has been shown, so a type 3 message without a new
        // position is listed by its type alone.
        if (m_rtcm.MessageType() == 3 && m_rtcm.newPosition) {
            m_rtcm.newPosition = false;
            AddMessage(FormatW(L"RTCM23-Type%d,X:%.3f,Y:%.3f,Z:%.3f", 3, m_rtcm.x, m_rtcm.y, m_rtcm.z));
        } else {
            AddMessage(FormatW(L"RTCM23-Type%d", m_rtcm.MessageType()));
        }
        if (static_cast<size_t>(m_messages.GetCount()) > kMaxRtcmMessages)
            m_messages.ResetContent();
    }
    for (const std::wstring& line : m_pending.Take(bytes, count)) {
        if (static_cast<size_t>(m_lines.GetCount()) > kMaxLines)
            m_lines.ResetContent();
        m_lines.AddString(line);
        HandleLine(line);
    }
    if (m_lines.GetCount() > 0) {
        m_lines.SetCurSel(m_lines.GetCount() - 1);
        m_lines.EnsureVisible(m_lines.GetCount() - 1);
    }
}

void CStateRealTimeDif::HandleLine(const std::wstring& line)
{
    ICorrectionHost* host = CorrectionHost();
    int value = 0;
    // The expected text may stand anywhere in the line. A line that answers the current step is
    // used up here and does not reach the checks below.
    if (m_current && !m_current->strReply.empty() && line.find(m_current->strReply) != std::wstring::npos) {
        // This refers into m_current, which NextStep resets, so it must not be used after that
        // call.
        const std::wstring& reply = m_current->strReply;
        if (reply.find(L"STATUS") != std::wstring::npos)
            AddMessage(StatusLine(line));
        if (reply.find(L"VARNO,CSQ") != std::wstring::npos && ParseSignal(line, value))
            AddMessage(SignalLine(value));
        if (reply.find(L"VARNO,ALL") != std::wstring::npos)
            for (const std::wstring& l : ModuleConfigLines(line))
                AddMessage(l);
        AddMessage(m_current->strSuccessText);
        NextStep();
        return;
    }
    // A caster accepts an NTRIP request with this line. The receiver's position is sent back as a
    // GGA sentence; when none can be built, nothing is sent or reported.
    if (line.find(L"ICY 200 OK") != std::wstring::npos) {
        if (!host)
            return;
        const std::wstring gga = BuildUploadGGA(host->Solution(), L"");
        if (!gga.empty()) {
            if (host->Link().IsOpen())
                host->Link().SendString(gga + L"\r\n");
            AddMessage(LiveString(293, L"Send GGA..."));
        }
        return;
    }
    // Covers signal reports outside a matching step, such as the answer to a typed VARNO,CSQ.
    if (line.find(L"VARNO,CSQ") != std::wstring::npos && ParseSignal(line, value))
        AddMessage(SignalLine(value));
}

void CStateRealTimeDif::StartSequence(std::vector<LinkCommandStep> steps, const std::wstring& finished)
{
    m_messages.ResetContent();
    // Replaces whatever was still queued, and NextStep discards the current step, so starting a
    // second sequence abandons the first without its finishing message.
    m_queue.assign(steps.begin(), steps.end());
    m_finished = finished;
    NextStep();
}

void CStateRealTimeDif::NextStep()
{
    m_current.reset();
    if (m_queue.empty()) {
        AddMessage(m_finished);
        m_finished.clear();
        return;
    }
    // The step is copied out of the queue, so OnTimer counts down on the copy until the step is
    // answered or runs out.
    m_current = m_queue.front();
    m_queue.pop_front();
    SendStep();
}

void CStateRealTimeDif::SendStep()
{
    ICorrectionHost* host = CorrectionHost();
    // With the link closed nothing is sent, but the step stays current and its time keeps running.
    // On repeats the progress text is listed again, up to four times for a 10 second step.
    if (!host || !m_current || m_current->strCommand.empty() || !host->Link().IsOpen())
        return;
    host->Link().SendString(m_current->strCommand);
    AddMessage(m_current->strProgressText);
}
