/*
 * Brings the correction link up and reports it through stage images, a status text and a progress
 * bar. Start opens the link if needed and, in module mode, queues commands; NextStep takes the
 * next one, SendStep sends it, and the timer repeats it until its time runs out. Incoming bytes
 * pass from OnMessage to Receive, which feeds the RTCM decoder and the line splitter. HandleLine
 * matches each line with the awaited reply or looks it up in the status table. m_running gates the
 * timer and the text handling: Start sets it, Fail and OnCancel clear it.
 */
#include "receiver/screens/ConnectDialog.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/screens/CorrectionHost.h"
#include "receiver/screens/RealtimeDialogs.h"
#include "shell/helpers/LiveText.h"

namespace {
constexpr int kConnect = 1281, kStageIds[4] = {1277, 1278, 1279, 1280}, kProgress = 1275, kSet = 1276,
              kSignal = 1282, kStatus = 1283;
// Any other mode value takes neither branch at the end of Start: the link is opened and the dialog
// just listens.
constexpr int kModeCaster = 0, kModeModule = 2;
// Serves both as the timer period and as the amount OnTimer takes off a step's time, so the
// countdown stays in real seconds.
constexpr int kTickSeconds = 3;
constexpr int kProgressRange = 1000;
constexpr int kNoSimReplies = 4;

// Stage is the image, 1 to 4, that NextStep marks as in progress. An empty command makes a step
// that sends nothing and only waits for its reply.
LinkCommandStep Step(const wchar_t* command, const wchar_t* reply, int seconds, std::wstring progress,
                     std::wstring success, std::wstring timeout, int stage)
{
    LinkCommandStep s;
    s.strCommand = command;
    s.strReply = reply;
    s.nSeconds = seconds;
    s.strProgressText = std::move(progress);
    s.strSuccessText = std::move(success);
    s.strTimeoutText = std::move(timeout);
    s.nStepGroup = stage;
    return s;
}
}  // namespace

void CConfigRealtimeConfigExtSourceConnectDlg::DoDataExchange(CDataExchange* dx)
{
    for (size_t i = 0; i < m_stageStatics.size(); ++i)
        DDX_Control(dx, kStageIds[i], m_stageStatics[i]);
    DDX_Control(dx, kSignal, m_signalStatic);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Control(dx, kStatus, m_status);
}

BOOL CConfigRealtimeConfigExtSourceConnectDlg::OnInitDialog()
{
    // The base call stays first, because ClearDisplay and Start work on the controls that
    // DoDataExchange binds.
    CDialog::OnInitDialog();
    PlaceCorrectionDialog(*this);
    // The timer runs for as long as the dialog is open, not per step; OnTimer ignores the ticks
    // while nothing is awaited. A step's first tick can therefore come sooner than three seconds
    // after it was sent.
    SetTimer(kTimerId, kTickSeconds * 1000);
    ClearDisplay();
    Start();
    return TRUE;
}

// Stage counts from 1 to 4 and is not checked, so another value would index outside the arrays.
void CConfigRealtimeConfigExtSourceConnectDlg::SetStageImage(int stage, UINT image)
{
    const size_t i = static_cast<size_t>(stage - 1);
    // Skips the reload when the image is already shown. The bitmap test is needed for the first
    // call: m_stages starts out as kWaiting while the control has no bitmap yet.
    if (m_stages[i] == image && m_stageStatics[i].GetBitmap())
        return;
    m_stages[i] = image;
    m_stageStatics[i].AdoptBitmap(LoadResourceBitmap(image));
    m_stageStatics[i].Invalidate();
}

void CConfigRealtimeConfigExtSourceConnectDlg::ShowStages(UINT s1, UINT s2, UINT s3, UINT s4)
{
    SetStageImage(1, s1);
    SetStageImage(2, s2);
    SetStageImage(3, s3);
    SetStageImage(4, s4);
}

// Stages before the given one count as done and later ones as waiting. ShowStage(3, true) gives
// done, done, failed, waiting.
void CConfigRealtimeConfigExtSourceConnectDlg::ShowStage(int stage, bool failed)
{
    for (int s = 1; s <= 4; ++s)
        SetStageImage(s, s < stage ? kDone : s == stage ? (failed ? kFailed : kInProgress) : kWaiting);
}

void CConfigRealtimeConfigExtSourceConnectDlg::ShowSignal(UINT image)
{
    m_signal = image;
    m_signalStatic.AdoptBitmap(LoadResourceBitmap(image));
    m_signalStatic.EnableWindow(TRUE);
    m_signalStatic.Invalidate();
}

void CConfigRealtimeConfigExtSourceConnectDlg::SetStatus(const std::wstring& text) { m_status.SetWindowText(text); }

void CConfigRealtimeConfigExtSourceConnectDlg::ClearDisplay()
{
    ShowStages(kWaiting, kWaiting, kWaiting, kWaiting);
    m_signal = kNoSignalImage;
    m_signalStatic.AdoptBitmap(LoadResourceBitmap(kNoSignalImage));
    // Stays disabled until ShowSignal brings a reading, so an absent reading differs from a
    // measured signal of no bars, which uses the same image but enables the control.
    m_signalStatic.EnableWindow(FALSE);
    SetStatus(L"");
    m_progress.SetRange32(0, kProgressRange);
    m_progress.SetPos(0);
}

// Makes this window the link's second receiver; its data then arrives as UM_LINKDATA in OnMessage.
void CConfigRealtimeConfigExtSourceConnectDlg::Register()
{
    if (ICorrectionHost* host = CorrectionHost())
        host->Link().SetSecondNotify(GetSafeHwnd(), UM_LINKDATA);
}

void CConfigRealtimeConfigExtSourceConnectDlg::Start()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    Register();
    const int mode = host->Params().m_RealtimePar.nExtSourceConnectMode;
    CDataLink& link = host->Link();
    if (mode == kModeCaster && !link.IsOpen()) {
        // In caster mode opening the link is the connection itself.
        ShowStage(1, false);
        if (!host->OpenLink()) {
            // The text is set before Fail, which changes the stage images but leaves the status
            // alone, so the reason stays readable.
            SetStatus(LiveString(9434, L"Connect Timeout,maybe IP or Port Error!"));
            Fail(1);
            return;
        }
        ShowStage(2, false);
    } else if (!link.IsOpen() && !host->OpenLink()) {
        MessageBoxW(GetSafeHwnd(), LiveString(9430, L"Open GPRS Port Failed, Please Check it!"), L"Warning",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    m_running = true;
    m_noSim = 0;
    if (mode == kModeModule) {
        // Connect can be pressed during a run, so the old step and queue are dropped first;
        // otherwise commands of two runs would mix.
        m_current.reset();
        m_queue.clear();
        m_queue.push_back(Step(L"VARNO,CLOSE\r\n", L"OK", 10, LiveString(264, L"Disconnect..."),
                               LiveString(265, L"Disconnect Successful!"), LiveString(266, L"Disconnect Timeout!"), 1));
        m_queue.push_back(Step(L"VARNO,READALL\r\n", L"VARNO,ALL,", 10, LiveString(286, L"Read Config..."),
                               LiveString(287, L"Read Config Successful!"), LiveString(288, L"Read Config Timeout!"),
                               1));
        m_queue.push_back(Step(L"VARNO,CSQ\r\n", L"VARNO,CSQ", 10, LiveString(270, L"Get Signal Intensity..."),
                               LiveString(271, L"Get Signal Intensity Successful!"),
                               LiveString(272, L"Get Signal Intensity Timeout!"), 1));
        m_queue.push_back(Step(L"VARNO,RESET,ON\r\n", L"VARNO,RESET,OK", 5, LiveString(289, L"Module Restart..."),
                               LiveString(290, L"Module Restart Successful!"),
                               LiveString(291, L"Module Restart Timeout!"), 2));
        // Sends nothing and waits for the module to report CONNECT after its restart. SendStep
        // returns before touching the status, so the restart step's result text stays visible
        // meanwhile.
        m_queue.push_back(Step(L"", L"CONNECT", 30, L"", L"", L"", 2));
        m_queue.push_back(Step(L"VARNO,OPEN\r\n", L"CONNECT", 10, LiveString(279, L"Connect to Server..."),
                               LiveString(280, L"Connect to Server Successful!"), L"", 2));
        // The first two commands go out back to back; only the second's reply is awaited.
        NextStep();
        NextStep();
    } else if (mode == kModeCaster) {
        // With the link open, the first three stages count as done and only the user check is
        // pending. No step is current in this mode, so HandleLine goes straight to the status
        // table.
        ShowStages(kDone, kDone, kDone, kInProgress);
    }
}

void CConfigRealtimeConfigExtSourceConnectDlg::NextStep()
{
    // Cleared before the queue is tested, so after the last step no reply is awaited. m_running
    // stays set, and later lines still reach the status table.
    m_current.reset();
    if (m_queue.empty()) {
        SetStatus(L"");
        return;
    }
    m_current = m_queue.front();
    m_queue.pop_front();
    ShowStage(m_current->nStepGroup, false);
    SendStep();
}

// Used for the first sending and for each repeat. With the link closed it does nothing, but
// OnTimer goes on counting the step down.
void CConfigRealtimeConfigExtSourceConnectDlg::SendStep()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host || !m_current || m_current->strCommand.empty() || !host->Link().IsOpen())
        return;
    host->Link().SendString(m_current->strCommand);
    SetStatus(m_current->strProgressText);
}

// Ends the run. Without m_running, Receive only moves the progress bar, and OnTimer does nothing
// until Start is called again.
void CConfigRealtimeConfigExtSourceConnectDlg::Fail(int stage)
{
    m_running = false;
    m_current.reset();
    m_queue.clear();
    ShowStage(stage, true);
}

void CConfigRealtimeConfigExtSourceConnectDlg::OnTimer(uintptr_t id)
{
    if (id != kTimerId) {
        CDialog::OnTimer(id);
        return;
    }
    if (!m_running || !m_current || m_current->strCommand.empty())
        return;
    m_current->nSeconds -= kTickSeconds;
    // A step of 10 seconds goes 7, 4, 1 and is sent again each time; the fourth tick gives -2 and
    // ends it. A step of 5 is repeated once, at 2, and ends at -1. Running out of time does not
    // fail the run: the next step follows.
    if (m_current->nSeconds < 0) {
        SetStatus(m_current->strTimeoutText);
        NextStep();
    } else {
        SendStep();
    }
}

bool CConfigRealtimeConfigExtSourceConnectDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == UM_LINKDATA) {
        // WParam points to the bytes and lParam is their count. The sign is tested before the
        // cast, since a negative count would turn into a huge size_t. Receive keeps no pointer to
        // the bytes after it returns.
        if (wParam && lParam > 0)
            Receive(reinterpret_cast<const uint8_t*>(wParam), static_cast<size_t>(lParam));
        result = 0;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CConfigRealtimeConfigExtSourceConnectDlg::Receive(const uint8_t* bytes, size_t count)
{
    m_received += static_cast<long>(count);
    // The bar shows activity, not a share of a known total, so it wraps: 900 plus 250 received
    // bytes give 1150, and 1150 % 1001 is 149. A count of exactly 1000 still shows the full bar.
    if (m_received > kProgressRange)
        m_received %= kProgressRange + 1;
    m_progress.SetPos(static_cast<int>(m_received));
    if (!m_running)
        return;
    for (size_t i = 0; i < count; ++i) {
        // The decoder takes one byte at a time and returns 1 when a message is complete, so a
        // message may be spread over several deliveries.
        if (m_rtcm.InputByte(bytes[i]) != 1)
            continue;
        if (m_rtcm.MessageType() == 3 && m_rtcm.newPosition) {
            // Cleared once shown, so that a later type 3 message without a new position gets the
            // plain type text instead of old coordinates.
            m_rtcm.newPosition = false;
            SetStatus(FormatW(L"RTCM23-Type%d,X:%.3f,Y:%.3f,Z:%.3f", 3, m_rtcm.x, m_rtcm.y, m_rtcm.z));
        } else {
            SetStatus(FormatW(L"RTCM23-Type%d", m_rtcm.MessageType()));
        }
    }
    for (const std::wstring& line : m_lines.Take(bytes, count)) {
        HandleLine(line);
        // A line can end the run through Fail; the remaining lines of this delivery must then not
        // overwrite the failure text or the stage images.
        if (!m_running)
            break;
    }
}

bool CConfigRealtimeConfigExtSourceConnectDlg::ParseSignalReply(const std::wstring& line)
{
    int value = 0;
    if (!ParseSignal(line, value))
        return false;
    SetStatus(SignalLine(value));
    const int bars = SignalBars(value);
    // Image ids follow the bar count: a value of 20 gives 5 bars and image 343.
    ShowSignal(bars == 0 ? kNoSignalImage : kNoSignalImage + static_cast<UINT>(bars));
    return true;
}

// The result tells whether the line held a configuration, not whether it is good. A bad one also
// returns true, after Fail has cleared m_running, and HandleLine has to test that flag.
bool CConfigRealtimeConfigExtSourceConnectDlg::CheckConfiguration(const std::wstring& line)
{
    const size_t at = line.find(L"ALL,");
    if (at == std::wstring::npos)
        return false;
    const std::wstring rest = line.substr(at + 4);
    auto field = [&](int i) { return CommaField(rest, i); };
    struct Required {
        int field;
        uint32_t label;
        const wchar_t *labelText, *error;
        uint32_t errorId;
    };
    // Field numbers count from 0 after "ALL,". Label id 0 means the label has no translated string
    // and its text is used as it stands. The first empty field ends the check.
    const Required required[] = {{6, 0, L"IP      :", L"IP Error!", 9431},
                                 {7, 311, L"Port       :", L"Port Error!", 9432},
                                 {8, 312, L"Mount Point:", L"Mount Pt Wrong", 219}};
    for (const Required& r : required) {
        const std::wstring value = field(r.field);
        SetStatus((r.label ? LiveString(r.label, r.labelText) : std::wstring(r.labelText)) + value);
        if (value.empty()) {
            SetStatus(LiveString(r.errorId, r.error));
            Fail(1);
            return true;
        }
    }
    const std::wstring credentials = field(9);
    // Without a colon the whole field counts as the user name and the password is empty.
    const size_t colon = credentials.find(L':');
    SetStatus(LiveString(313, L"User       :") + credentials.substr(0, colon));
    SetStatus(LiveString(314, L"Password   :") +
              (colon == std::wstring::npos ? std::wstring() : credentials.substr(colon + 1)));
    const std::wstring apn = field(12);
    SetStatus(LiveString(315, L"APN        :") + apn);
    if (WrongCmnetAccessPoint(apn)) {
        SetStatus(LiveString(316, L"APN is Wrong, Please Check it!"));
        Fail(1);
        return true;
    }
    SetStatus(LiveString(317, L"APN User    : ") + field(13));
    SetStatus(LiveString(318, L"APN Password: ") + field(14));
    return true;
}

void CConfigRealtimeConfigExtSourceConnectDlg::HandleLine(const std::wstring& line)
{
    // An empty reply has to be excluded, because find would report it in every line. The match is
    // by substring, so the reply may stand anywhere in the line.
    if (m_current && !m_current->strReply.empty() && line.find(m_current->strReply) != std::wstring::npos) {
        const std::wstring& reply = m_current->strReply;
        bool handled = true;
        if (reply.find(L"VARNO,CSQ") != std::wstring::npos) {
            ParseSignalReply(line);
        } else if (reply.find(L"VARNO,ALL") != std::wstring::npos) {
            handled = CheckConfiguration(line);
            // Fail has reset m_current, and the reference reply pointed into it, so the method
            // must return before reply is read again.
            if (handled && !m_running)
                return;
        }
        if (handled) {
            if (reply.find(L"VARNO,CSQ") == std::wstring::npos && reply.find(L"VARNO,ALL") == std::wstring::npos)
                SetStatus(m_current->strSuccessText);
            NextStep();
            return;
        }
    }
    LinkStatusEntry entry;
    if (!LookupLinkStatus(m_table, line, entry))
        return;
    SetStatus(entry.longMessage);
    ICorrectionHost* host = CorrectionHost();
    switch (entry.code) {
    case kLinkLogging: {
        ShowStages(kDone, kDone, kDone, kInProgress);
        if (host) {
            // An empty sentence means there is no position to send; the stage is still marked as
            // done below.
            const std::wstring gga = BuildUploadGGA(host->Solution(), L"");
            if (!gga.empty()) {
                host->Link().SendString(gga + L"\r\n");
                SetStatus(LiveString(293, L"Send GGA..."));
            }
        }
        ShowStages(kDone, kDone, kDone, kDone);
        break;
    }
    case kLinkConnected: ShowStages(kDone, kDone, kInProgress, kWaiting); break;
    case 108:
        SetStatus(LiveString(219, L"Mount Pt Wrong"));
        Fail(3);
        break;
    case 4:
        SetStatus(LiveString(9433, L"Connection declined!"));
        Fail(3);
        break;
    case 5:
        SetStatus(LiveString(9434, L"Connect Timeout,maybe IP or Port Error!"));
        Fail(3);
        break;
    case 102:
        // The first three of these replies only show the table's message; the fourth fails stage
        // 2. Start sets the count back to zero, so each attempt has the same patience.
        if (++m_noSim >= kNoSimReplies) {
            SetStatus(LiveString(9435, L"No SIM Card"));
            Fail(2);
        }
        break;
    case kLinkUnauthorized:
        SetStatus(entry.longMessage);
        Fail(4);
        break;
    default: break;
    }
}

void CConfigRealtimeConfigExtSourceConnectDlg::OpenSettings()
{
    ICorrectionHost* host = CorrectionHost();
    if (!host)
        return;
    // Fail is used here to stop the run and drop its commands before the settings open;
    // ClearDisplay has to follow it to remove the failed image it leaves on stage 1.
    Fail(1);
    ClearDisplay();
    CConfigRealtimeConfigExtSourceDlg source(host->Params().m_RealtimePar, this);
    if (source.DoModal() != IDOK)
        return;
    // The edited record reaches the parameters only on OK, and is stored there before
    // SaveParameters writes them out.
    host->Params().m_RealtimePar = source.m_record;
    host->SaveParameters();
    Register();
}

BOOL CConfigRealtimeConfigExtSourceConnectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kConnect) {
        ClearDisplay();
        Start();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kSet) {
        OpenSettings();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConfigRealtimeConfigExtSourceConnectDlg::OnCancel()
{
    m_running = false;
    m_queue.clear();
    m_current.reset();
    KillTimer(kTimerId);
    CDialog::OnCancel();
}

void CConfigRealtimeConfigExtSourceConnectDlg::OnDestroy()
{
    if (ICorrectionHost* host = CorrectionHost())
        if (host->Link().SecondWindow() == GetSafeHwnd())
            host->Link().ClearSecondNotify();
    CDialog::OnDestroy();
}
