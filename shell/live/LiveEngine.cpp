#include "shell/live/LiveEngine.h"

#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/ui/Input.h"
#include "receiver/PeripheralPower.h"
#include "receiver/ReceiverMessages.h"
#include "shell/helpers/LiveText.h"

namespace {
// The receiver's power line, pulsed once the port is open.
constexpr uint32_t kReceiverLine = 9;
}

CLiveEngine::CLiveEngine(ILiveFrame& frame, const LiveFrameState& state, UINT positionPort)
    : frame_(frame), state_(state), positionPort_(positionPort),
      linkStatus_([this] { frame_.LinkStateChanged(); }),
      link_(&state.params, &state.gpsPort, [this](int code, const std::wstring& text) { linkStatus_.Set(code, text); }),
      portCommands_(state.gpsPort), commander_(portCommands_),
      timer_(*this, state.params, linkStatus_, nmea_),
      fixRoad_(*this, state.params, state.geodesy, state.coordSys, nmea_, state.live),
      correctionRoad_(*this, state.params, linkStatus_, rtcm_, monitor_, state.live)
{
    link_.SetPeerClosingNotice([this] { TakeInBeforeClose(); });
    link_.SetPeerClosedNotice([this] {
        // A success said before the caster closed would stay on a closed link; a
        // refusal stays, since it says why.
        const std::wstring& said = linkStatus_.Current().keyword;
        if (said == L"ICY 200 OK" || said == L"CONNECT" || said == L"DATA TRANS")
            link_.ReportDisconnected();
    });
    monitor_.SetLocalGrid([this](double lat, double lon, double h, double& n, double& e, double& up) {
        frame_.WgsToLocal(lat, lon, h, n, e, up);
    });
    monitor_.SetVirtualReference(state.params.m_RealtimePar.nExtSourceType == 1);
}

CLiveEngine::~CLiveEngine() { server_.CloseAll(); }

ReceiverCommandSettings CLiveEngine::ReceiverSettings() const
{
    const ParameterSet& p = state_.params;
    ReceiverCommandSettings s;
    s.realtimeType = p.m_RealtimePar.nRealtimeType;
    s.sbasMode = p.m_RealtimePar.SBASPar.nMode;
    s.sbasPrn1 = p.m_RealtimePar.SBASPar.strSat1Prn;
    s.sbasPrn2 = p.m_RealtimePar.SBASPar.strSat2Prn;
    s.elevationMask = p.m_PublicPar.GPSPar.nMarkAngle;
    return s;
}

void CLiveEngine::ReportGpsPortFailure()
{
    const HWND frame = frame_.FrameWindow();
    if (portNeedsRestart_)
        MessageBoxW(frame, LiveString(196, L"Haven't Opened GPS Port, Please Restart the Instrument!"),
                    LiveString(164, L"Tip"), MB_OK);
    else
        MessageBoxW(frame, LiveString(193, L"OPen GPS Port Failed, Please Check it!"), L"Warning",
                    MB_OK | MB_ICONWARNING);
}

bool CLiveEngine::StartGpsPort(bool reportFailure)
{
    CSerialPort& port = state_.gpsPort;
    port.SetNotify(frame_.FrameWindow(), UM_GPSDATA);
    const SerialPortPar& com = state_.params.m_PublicPar.GPSCOM;
    if (!port.IsOpen() && !port.Open(com.nCOM, static_cast<DWORD>(com.nBaud), 0, 8, 0)) {
        if (reportFailure)
            ReportGpsPortFailure();
        return false;
    }
    receiverLost_ = false;
    portNeedsRestart_ = false;  // the port works: no restart is needed for it
    port.EscapeFunction(CLRRTS);
    Sleep(500);
    port.EscapeFunction(SETRTS);
    Sleep(500);
    port.EscapeFunction(CLRRTS);
    port.EscapeFunction(CLRDTR);
    SetPeripheralPower(kReceiverLine, true);
    SetPeripheralLineOption(kReceiverLine, 1);
    SetPeripheralPower(kReceiverLine, false);
    if (!server_.bListening)
        ListenForPositionClients();
    return true;
}

void CLiveEngine::OnCorrectionData(const uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    correctionRoad_.Forward(bytes, count);
    if (!worker_)
        worker_ = std::make_unique<CCorrectionWorker>(linkStatus_.Table(), frame_.FrameWindow(), UM_CORRDECODED);
    worker_->Enqueue(bytes, count, state_.params.m_RealtimePar.nExtSourceConnectMode);
}

void CLiveEngine::TakeInBeforeClose()
{
    // The caster's last words (a refusal, say) are shown before its close is.
    if (worker_ && worker_->WaitDecoded(kTakeInMs))
        OnCorrectionsDecoded();
}

void CLiveEngine::OnCorrectionsDecoded()
{
    if (!worker_)
        return;
    for (const CorrectionEvent& e : worker_->Take())
        correctionRoad_.Apply(e);
}

void CLiveEngine::OnTimer()
{
    // Within the loop of a box an earlier tick raised, nothing that may raise another.
    const bool quiet = timer_.Ticking();
    timer_.Tick();
    if (!quiet && serverRefused_ && !server_.bListening && state_.gpsPort.IsOpen())
        ListenForPositionClients();
}

void CLiveEngine::ListenForPositionClients()
{
    if (server_.Listen(positionPort_)) {
        serverRefused_ = false;
        return;
    }
    // Another program holds the port: the clients would wait for nothing.
    if (!serverRefused_)
        MessageBoxW(frame_.FrameWindow(),
                    FormatW(LiveString(9420, L"TCP Port %u is in Use, Positions Can't be Sent to Clients!").c_str(),
                            positionPort_),
                    L"Warning", MB_OK | MB_ICONWARNING);
    serverRefused_ = true;
}

void CLiveEngine::SendKeepAwakeKey() { keybd_event(1, 0, KEYEVENTF_KEYUP, 0); }

void CLiveEngine::OpenCorrectionLink()
{
    link_.SetNotify(frame_.FrameWindow(), UM_CORRDATA);
    // The start-up connection and every change of the source try again by
    // themselves: a port that stays shut is said once.
    if (link_.Open(LinkFailureNotice::OncePerCause))
        timer_.LinkOpened();
}

bool CLiveEngine::OpenCorrectionLinkNow()
{
    closedByHand_ = false;
    link_.SetNotify(frame_.FrameWindow(), UM_CORRDATA);
    if (!link_.Open())
        return false;
    timer_.LinkOpened();
    return true;
}

bool CLiveEngine::ReconnectLink(int level)
{
    if (closedByHand_)
        return false;
    link_.Reset(level);
    if (link_.IsOpen())
        timer_.LinkOpened();
    return true;
}

void CLiveEngine::ApplyDiffSource()
{
    commander_.ApplyDiffSource(ReceiverSettings(), [this](bool open) {
        if (open && !link_.IsOpen() && !closedByHand_)
            OpenCorrectionLink();
        else if (!open && link_.IsOpen())
            link_.Close(true);
    });
}

void CLiveEngine::WatchReceiverPort()
{
    CSerialPort& port = state_.gpsPort;
    if (port.LineLost()) {
        // Cable pulled or adapter unplugged: the device is gone until it is
        // plugged in again, so it is let go at once (a USB adapter comes back
        // under the same name only once nobody holds the old one).
        port.Close();
        receiverLost_ = true;
        lostRetry_ = 0;
        ReportGpsPortFailure();
        return;
    }
    if (!receiverLost_)
        return;
    if (port.IsOpen()) {
        receiverLost_ = false;  // opened again meanwhile ("Connect to GPS")
        return;
    }
    if (++lostRetry_ < kLostPortRetryTicks)
        return;
    lostRetry_ = 0;
    StartGpsPort(false);
}

void CLiveEngine::RunReceiverSequencers()
{
    commander_.BaudSearchTick();
    if (state_.gpsPort.IsOpen())
        commander_.WatchdogTick(fixRoad_.Decoder());
}

bool CLiveEngine::OpenNmeaPort(int com, int baud)
{
    if (state_.nmeaPort.Open(com, static_cast<DWORD>(baud), 0, 8, 0)) {
        nmeaRefused_ = 0;
        return true;
    }
    // Said once for each port, not at every attempt; remembered before the box,
    // whose message loop runs the timer.
    if (nmeaRefused_ != com) {
        nmeaRefused_ = com;
        MessageBoxW(frame_.FrameWindow(),
                    FormatW(LiveString(9442, L"The NMEA Output Port COM%d Can't be Opened, Please Check it!").c_str(), com),
                    L"Warning", MB_OK | MB_ICONWARNING);
    }
    return false;
}

void CLiveEngine::WriteNmea(const std::wstring& sentence)
{
    // Some seconds of every sentence at the lowest rate the dialog offers.
    constexpr size_t kMaxNmeaQueued = 4096;
    const std::string bytes = WideToMb(sentence);
    state_.nmeaPort.PostWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxNmeaQueued);
}

void CLiveEngine::SendToPositionClients(const std::string& bytes)
{
    server_.SendToAll(bytes.data(), static_cast<int>(bytes.size()));
}

void CLiveEngine::UploadGGA(const std::wstring& station)
{
    if (!link_.IsOpen())
        return;
    const std::wstring gga = BuildUploadGGA(state_.live, station);
    if (!gga.empty())
        link_.SendString(gga + L"\r\n");
}
