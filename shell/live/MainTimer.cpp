#include "shell/live/MainTimer.h"

CMainTimer::CMainTimer(IMainTimerHost& host, const ParameterSet& settings, CLinkStatusBoard& linkStatus,
                       CNmeaOutput& nmea)
    : host_(host), settings_(settings), linkStatus_(linkStatus), nmea_(nmea)
{
}

void CMainTimer::Tick()
{
    // A warning raised by a step runs a message loop that dispatches this
    // timer too. Such a tick keeps the schedule, but what may raise a warning
    // (the link's opening, a lost receiver line) waits until the box is
    // answered: run from its loop it would raise the next on top of it.
    const bool quiet = ticking_;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{ticking_, quiet};
    ticking_ = true;
    KeepAwake();
    if (!firstTickDone_ && !quiet) {
        firstTickDone_ = true;
        host_.StartGpsPort();
        host_.InstallKeyboardHook();
    }
    StartUp(quiet);
    DiffSource(quiet);
    PollBattery();
    if (!quiet)
        host_.WatchReceiverPort();
    host_.RunReceiverSequencers();
    UploadGga();
    CheckLinkWatchdog();
    OutputNmeaSentences(quiet);
}

void CMainTimer::KeepAwake()
{
    if (keepAwake_ >= 180) {
        host_.SendKeepAwakeKey();
        keepAwake_ = 0;
    } else {
        ++keepAwake_;
    }
}

void CMainTimer::StartUp(bool quiet)
{
    if (startUp_ < 0)
        return;
    const RealtimePar& rt = settings_.m_RealtimePar;
    const bool connect = rt.nRealtimeType == 1 && rt.bAutoConnect;
    if (quiet && connect && startUp_ + 1 == 3)
        return;
    ++startUp_;
    if (startUp_ == 3 && connect)
        host_.OpenCorrectionLink();
    if (startUp_ == 4) {
        startUp_ = -1;
        host_.InitReceiver();
    }
}

void CMainTimer::DiffSource(bool quiet)
{
    if (diffSource_ < 30) {
        ++diffSource_;
    } else if (diffSource_ == 30 && !quiet) {
        ++diffSource_;  // counted first: the step is done once, whatever it waits on
        host_.ApplyDiffSource();
    }
}

void CMainTimer::PollBattery()
{
    if (batteryPoll_ < 120) {
        ++batteryPoll_;
        return;
    }
    int percent = 0;
    if (host_.QueryBatteryPercent(percent)) {
        batteryLevel_ = percent;
        host_.BatteryLevelChanged();
    } else {
        batteryLevel_ = 0;
    }
    batteryPoll_ = 0;
}

void CMainTimer::UploadGga()
{
    const RealtimePar& rt = settings_.m_RealtimePar;
    if (rt.nRealtimeType != 1 || rt.nSendGGAInterval <= 0)
        return;
    // At or past the interval: a lowered interval must not stop the uploads.
    if (++ggaCounter_ >= rt.nSendGGAInterval) {
        host_.UploadGGA();
        ggaCounter_ = 0;
    }
}

void CMainTimer::LinkOpened()
{
    quiet_ = 0;
}

void CMainTimer::CheckLinkWatchdog()
{
    ++linkSilence_;
    if (quiet_ <= 6)
        ++quiet_;
    int level = 0;
    switch (linkSilence_) {
        case 6: ShowNoData(); return;
        case 60:
        case 120:
        case 480: level = 1; break;
        case 180:
        case 360: level = 2; break;
        default:
            if (linkSilence_ <= 600) {
                // A link (re)opened since the last message says so after as long a silence.
                if (quiet_ == 6)
                    ShowNoData();
                return;
            }
            level = 3;
            linkSilence_ = 6;
            break;
    }
    host_.ForgetReferenceStation();
    // A link the surveyor closed stays closed, and says nothing of reconnecting.
    if (host_.ReconnectLink(level))
        linkStatus_.Show(L"RECONNECT");
}

void CMainTimer::ShowNoData()
{
    host_.ForgetReferenceStation();
    // A refusal says more than the silence that follows it.
    if (SaysWhyLinkFails(linkStatus_.Current().code))
        return;
    linkStatus_.Show(L"NO DATA");
}

void CMainTimer::OutputNmeaSentences(bool quiet)
{
    const NmeaOutputPar& out = settings_.m_UnitPar.NMEAOutputPar;
    const bool open = host_.NmeaPortIsOpen();
    if (!out.bOutput) {
        if (open)
            host_.CloseNmeaPort();
        return;
    }
    if (!open) {
        // A port that does not open is said: the attempt waits for a tick outside a box.
        if (nmeaReopen_ <= 30)
            ++nmeaReopen_;
        if (nmeaReopen_ > 30 && !quiet) {
            nmeaReopen_ = 0;
            host_.OpenNmeaPort(out.COMPar.nCOM, out.COMPar.nBaud);
        }
        return;
    }
    nmea_.SetSolution(host_.CurrentSolution());
    if (out.bZDA)
        host_.WriteNmea(nmea_.BuildZDA());
    if (out.bGLL)
        host_.WriteNmea(nmea_.BuildGLL());
    if (out.bRMC)
        host_.WriteNmea(nmea_.BuildRMC());
    if (out.bGSA)
        host_.WriteNmea(nmea_.BuildGSA());
    if (++gsvDivider_ >= 3) {
        gsvDivider_ = 0;
        if (out.bGSV)
            host_.WriteNmea(nmea_.BuildGSV());
    }
}
