// The main frame's live machinery in one piece: the one-second schedule, the
// fix road and the correction road over the real receiver port, NMEA port,
// correction link and position server. The frame keeps its windows, its data
// file and its coordinate conversion, and lends them through ILiveFrame.
#pragma once

#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/ReceiverPortCommands.h"
#include "receiver/SerialPort.h"
#include "receiver/link/BaseMonitor.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/NmeaOutput.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "receiver/link/ServerSocket.h"
#include "shell/live/CorrectionRoad.h"
#include "shell/live/CorrectionWorker.h"
#include "shell/live/FixRoad.h"
#include "shell/live/LinkStatusBoard.h"
#include "shell/live/MainTimer.h"

class ILiveFrame {
public:
    virtual ~ILiveFrame() = default;
    // The window that receives UM_GPSDATA and UM_CORRDATA.
    virtual HWND FrameWindow() = 0;
    virtual void WgsToLocal(double lat, double lon, double h, double& north, double& east, double& up) = 0;
    virtual void InstallKeyboardHook() = 0;
    virtual bool QueryBatteryPercent(int& percent) = 0;
    // UM_LEVEL and UM_LINKSTATE to the status line.
    virtual void BatteryLevelChanged() = 0;
    virtual void LinkStateChanged() = 0;
    virtual void SendSolutionToRecordDialog() = 0;
    virtual void RunAutomaticRecording() = 0;
    virtual void DistributeSolution(bool toMapView) = 0;
    virtual bool StaticRecordingOn() = 0;
    virtual bool StaticHasHeader() = 0;
    virtual void StaticWriteHeader(const SolutionRecord& record) = 0;
    virtual void StaticAppend(const uint8_t* bytes, size_t length) = 0;
    virtual void StaticElapsed(uint32_t secondsOfWeek) = 0;
};

// What the frame owns and the engine works on.
struct LiveFrameState {
    ParameterSet& params;
    CSerialPort& gpsPort;
    CSerialPort& nmeaPort;
    CGeodesy& geodesy;
    const CoordSysParams& coordSys;
    SolutionRecord& live;
};

class CLiveEngine : private IMainTimerHost, private IFixRoadHost, private ICorrectionRoadHost {
public:
    // positionPort: the TCP position server's port (6666 in the program).
    CLiveEngine(ILiveFrame& frame, const LiveFrameState& state, UINT positionPort = PositionServerPort());
    ~CLiveEngine() override;
    CLiveEngine(const CLiveEngine&) = delete;
    CLiveEngine& operator=(const CLiveEngine&) = delete;

    // The frame's handlers.
    void OnTimer();
    void OnGpsData(const uint8_t* bytes, size_t count) { fixRoad_.OnGpsData(bytes, count); }
    // Correction bytes are passed on to the receiver at once and decoded on the
    // correction worker; UM_CORRDECODED then brings what they told.
    void OnCorrectionData(const uint8_t* bytes, size_t count);
    void OnCorrectionsDecoded();
    // The caster is closing: what it sent before is decoded and applied first.
    void TakeInBeforeClose();
    // The longest the window waits for that (the worker holds 64 KB at most).
    static constexpr DWORD kTakeInMs = 2000;

    // The correction link opened by the user (every warning said); its silence
    // counts from here.
    bool OpenCorrectionLinkNow();

    // Receiver port start-up: the first tick, "Connect to GPS" and changed port settings.
    bool StartGpsPort() override { return StartGpsPort(true); }
    // The expansion slot's serial port was switched on at this start and works only
    // after a restart: a receiver port that then fails to open asks for the restart.
    void SetPortNeedsRestart(bool needs) { portNeedsRestart_ = needs; }
    // Ticks between the quiet attempts to open a receiver port whose line went away.
    static constexpr int kLostPortRetryTicks = 5;
    // The receiver's line went away under the open port and it is not back yet.
    bool ReceiverPortLost() const { return receiverLost_; }
    // One GGA-form sentence with a station text over the link (nothing while it is down).
    void UploadGGA(const std::wstring& station);
    ReceiverCommandSettings ReceiverSettings() const;
    // The receiver's differential source from the settings, the link following it.
    // Asked for by the surveyor, so a link closed by hand may open again.
    void ApplyReceiverDiffSource()
    {
        closedByHand_ = false;
        ApplyDiffSource();
    }
    // The surveyor's Disconnect: the link stays down, through the receiver's
    // differential source and the watchdog's reconnects, until it is opened again.
    void CloseCorrectionLinkByHand()
    {
        closedByHand_ = true;
        link_.Close(true);
    }

    CMainTimer& Timer() { return timer_; }
    CFixRoad& FixRoad() { return fixRoad_; }
    const PositionTexts& Texts() const { return fixRoad_.Texts(); }
    CDataLink& Link() { return link_; }
    CServerSocket& PositionServer() { return server_; }
    CBaseMonitor& BaseMonitor() { return monitor_; }
    CRtcm2Decoder& Rtcm() { return rtcm_; }
    CLinkStatusBoard& LinkStatus() { return linkStatus_; }
    CReceiverCommander& Commander() { return commander_; }
    // Null until the first correction bytes came.
    const CCorrectionWorker* CorrectionWorker() const { return worker_.get(); }
    CNmeaOutput& Nmea() { return nmea_; }

private:
    // A quiet start says nothing when the port does not open.
    bool StartGpsPort(bool reportFailure);
    // IMainTimerHost
    void SendKeepAwakeKey() override;
    void InstallKeyboardHook() override { frame_.InstallKeyboardHook(); }
    void OpenCorrectionLink() override;
    void InitReceiver() override { commander_.InitReceiver(ReceiverSettings()); }
    void ApplyDiffSource() override;
    bool QueryBatteryPercent(int& percent) override { return frame_.QueryBatteryPercent(percent); }
    void BatteryLevelChanged() override { frame_.BatteryLevelChanged(); }
    // A hung-up receiver line is closed and reported once; the port is then
    // tried again every few ticks until the receiver is back.
    void WatchReceiverPort() override;
    void RunReceiverSequencers() override;
    void UploadGGA() override { UploadGGA(L""); }
    bool ReconnectLink(int level) override;
    void ForgetReferenceStation() override { rtcm_.newPosition = false; }
    bool NmeaPortIsOpen() override { return state_.nmeaPort.IsOpen(); }
    bool OpenNmeaPort(int com, int baud) override;
    void CloseNmeaPort() override { state_.nmeaPort.Close(); }
    // Queued for the port's writer: a device that does not read them loses the
    // newest sentences, and the window never waits for it.
    void WriteNmea(const std::wstring& sentence) override;
    const SolutionRecord& CurrentSolution() override { return state_.live; }
    // IFixRoadHost
    void WgsToLocal(double lat, double lon, double h, double& n, double& e, double& up) override
    {
        frame_.WgsToLocal(lat, lon, h, n, e, up);
    }
    void ReceiverDataArrived() override { commander_.NoteDecoded(); }
    void SendToPositionClients(const std::string& bytes) override;
    void SendSolutionToRecordDialog() override { frame_.SendSolutionToRecordDialog(); }
    void RunAutomaticRecording() override { frame_.RunAutomaticRecording(); }
    void DistributeSolution(bool toMapView) override { frame_.DistributeSolution(toMapView); }
    bool ReferenceStation(double xyz[3]) override { return monitor_.GetXYZ(xyz[0], xyz[1], xyz[2]); }
    bool StaticRecordingOn() override { return frame_.StaticRecordingOn(); }
    bool StaticHasHeader() override { return frame_.StaticHasHeader(); }
    void StaticWriteHeader(const SolutionRecord& r) override { frame_.StaticWriteHeader(r); }
    void StaticAppend(const uint8_t* bytes, size_t length) override { frame_.StaticAppend(bytes, length); }
    void StaticElapsed(uint32_t seconds) override { frame_.StaticElapsed(seconds); }
    // ICorrectionRoadHost
    void CorrectionMessageComplete() override { timer_.ResetLinkSilence(); }
    void ForwardToReceiver(const uint8_t* bytes, size_t count) override { link_.ForwardToReceiver(bytes, count); }
    // A link the far end has just accepted is silent from here.
    void SetStreamAccepted(bool accepted) override
    {
        link_.Socket().bStreamAccepted = accepted ? 1 : 0;
        if (accepted)
            timer_.LinkOpened();
    }
    void WriteReceiver(const std::wstring& command) override { state_.gpsPort.Write(command); }

    ILiveFrame& frame_;
    LiveFrameState state_;
    UINT positionPort_;
    // The position port was found taken: said once, tried again on later ticks.
    bool serverRefused_ = false;
    int nmeaRefused_ = 0;  // the NMEA output port whose failure was said
    bool portNeedsRestart_ = false;
    void ReportGpsPortFailure();
    void ListenForPositionClients();
    CNmeaOutput nmea_;
    CRtcm2Decoder rtcm_;
    CBaseMonitor monitor_;
    CLinkStatusBoard linkStatus_;
    CDataLink link_;
    CServerSocket server_;
    CReceiverPortCommands portCommands_;
    CReceiverCommander commander_;
    CMainTimer timer_;
    CFixRoad fixRoad_;
    CCorrectionRoad correctionRoad_;
    std::unique_ptr<CCorrectionWorker> worker_;
    bool receiverLost_ = false;
    bool closedByHand_ = false;
    int lostRetry_ = 0;
};
