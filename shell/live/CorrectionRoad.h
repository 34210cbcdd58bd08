// The road of correction data through the main frame: every byte from the
// caster, an external port or the receiver's network module passes the RTCM 2
// decoder (whose reference-station position feeds the base monitor); the
// bytes are passed on to the receiver where the source needs it, and text
// replies are cut into lines and matched against the link status table.
#pragma once

#include "receiver/link/BaseMonitor.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "receiver/SolutionRecord.h"
#include "shell/live/LinkStatusBoard.h"
#include "shell/settings/ParameterSet.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ICorrectionRoadHost {
public:
    virtual ~ICorrectionRoadHost() = default;
    // A complete correction message: the link watchdog starts again.
    virtual void CorrectionMessageComplete() = 0;
    // The bytes, unchanged, to the receiver through the data link.
    virtual void ForwardToReceiver(const uint8_t* bytes, size_t count) = 0;
    // The NTRIP client's stream-accepted flag.
    virtual void SetStreamAccepted(bool accepted) = 0;
    virtual void UploadGGA() = 0;
    // A command line to the receiver port (nothing when it is closed).
    virtual void WriteReceiver(const std::wstring& command) = 0;
};

class CCorrectionRoad {
public:
    static constexpr size_t kMaxLinesPerDelivery = 1000;
    static constexpr size_t kMaxPendingText = 200;

    // live: the frame's solution, whose local date and time stamp a new base.
    CCorrectionRoad(ICorrectionRoadHost& host, const ParameterSet& settings, CLinkStatusBoard& linkStatus,
                    CRtcm2Decoder& rtcm, CBaseMonitor& monitor, const SolutionRecord& live);

    // Handler of UM_CORRDATA.
    void OnLinkData(const uint8_t* bytes, size_t count);

    const std::wstring& PendingText() const { return replyText_; }

private:
    void ReadAsText(const uint8_t* bytes, size_t count);
    void MatchLine(const std::wstring& line);

    ICorrectionRoadHost& host_;
    const ParameterSet& settings_;
    CLinkStatusBoard& linkStatus_;
    CRtcm2Decoder& rtcm_;
    CBaseMonitor& monitor_;
    const SolutionRecord& live_;
    std::wstring replyText_;
};
