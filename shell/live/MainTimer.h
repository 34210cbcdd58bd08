// The main frame's one-second schedule: bring-up in the first seconds, then
// keep-awake, battery, receiver sequencers, GGA upload, the correction-link
// watchdog and NMEA output on every tick. The frame calls Tick() from its
// timer and carries out the actions through IMainTimerHost.
#pragma once

#include "receiver/SolutionRecord.h"
#include "receiver/link/NmeaOutput.h"
#include "shell/live/LinkStatusBoard.h"
#include "shell/settings/ParameterSet.h"

#include <string>

class IMainTimerHost {
public:
    virtual ~IMainTimerHost() = default;
    // Synthetic key-up of virtual key 1 that keeps the handheld from suspending.
    virtual void SendKeepAwakeKey() = 0;
    // Receiver port start-up (port, modem lines, power line, position server).
    virtual bool StartGpsPort() = 0;
    virtual void InstallKeyboardHook() = 0;
    // Registers the frame for UM_CORRDATA with the data link and opens it.
    virtual void OpenCorrectionLink() = 0;
    virtual void InitReceiver() = 0;
    virtual void ApplyDiffSource() = 0;
    // Battery life in percent; false when the platform cannot tell.
    virtual bool QueryBatteryPercent(int& percent) = 0;
    // UM_LEVEL to the status line.
    virtual void BatteryLevelChanged() = 0;
    // The receiver's line: a port whose line went away is reported and tried again.
    virtual void WatchReceiverPort() = 0;
    // The receiver's baud and block-request sequencers, in that order.
    virtual void RunReceiverSequencers() = 0;
    // One GGA sentence to the caster (nothing when the link is down).
    virtual void UploadGGA() = 0;
    // False when the link is not to be reconnected (the surveyor closed it).
    virtual bool ReconnectLink(int level) = 0;
    // The RTCM decoder's "reference station known" flag.
    virtual void ForgetReferenceStation() = 0;
    virtual bool NmeaPortIsOpen() = 0;
    virtual bool OpenNmeaPort(int com, int baud) = 0;
    virtual void CloseNmeaPort() = 0;
    // The sentence as built, checksum and CR LF included.
    virtual void WriteNmea(const std::wstring& sentence) = 0;
    virtual const SolutionRecord& CurrentSolution() = 0;
};

class CMainTimer {
public:
    static constexpr unsigned kTimerId = 999;
    static constexpr unsigned kPeriodMs = 1000;

    // settings: the frame's parameter set, read on every tick. nmea: the
    // frame's NMEA builder, shared with the fix road.
    CMainTimer(IMainTimerHost& host, const ParameterSet& settings, CLinkStatusBoard& linkStatus, CNmeaOutput& nmea);

    // A tick that comes while a box raised by an earlier one is up (its
    // message loop dispatches this timer too) leaves out what may raise another.
    void Tick();
    // True while a tick runs, including the time a box it raised stays up.
    bool Ticking() const { return ticking_; }
    // A complete correction message arrived.
    void ResetLinkSilence() { linkSilence_ = quiet_ = 0; }
    // The correction link was opened: "NO DATA" follows six silent seconds
    // after any opening too (the reconnect schedule keeps its own count).
    void LinkOpened();

    int BatteryLevel() const { return batteryLevel_; }
    int LinkSilence() const { return linkSilence_; }
    int GgaCounter() const { return ggaCounter_; }

private:
    void KeepAwake();
    // quiet: a warning is up; the steps that may raise one wait for it.
    void StartUp(bool quiet);
    void DiffSource(bool quiet);
    void PollBattery();
    void UploadGga();
    void CheckLinkWatchdog();
    void ShowNoData();
    void OutputNmeaSentences(bool quiet);

    IMainTimerHost& host_;
    const ParameterSet& settings_;
    CLinkStatusBoard& linkStatus_;
    CNmeaOutput& nmea_;

    bool ticking_ = false;
    int keepAwake_ = 0;
    bool firstTickDone_ = false;
    int startUp_ = 0;
    int diffSource_ = 0;
    int batteryPoll_ = 115;
    int batteryLevel_ = 100;
    int ggaCounter_ = 0;
    int linkSilence_ = 0;
    // Seconds since the last complete message or the link's last opening.
    int quiet_ = 0;
    int gsvDivider_ = 0;
    int nmeaReopen_ = 0;
};
