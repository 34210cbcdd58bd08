// The road of correction data through the main frame: every byte from the
// caster, an external port or the receiver's network module passes the RTCM 2
// decoder (whose reference-station position feeds the base monitor); the
// bytes are passed on to the receiver where the source needs it, and text
// replies are cut into lines and matched against the link status table.
//
// The byte work (CCorrectionDecoder) needs no window and may run on any one
// thread; what it found comes back as events that the window's thread applies.
#pragma once

#include "receiver/link/BaseMonitor.h"
#include "receiver/link/LinkStatusTable.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "receiver/SolutionRecord.h"
#include "shell/live/LinkStatusBoard.h"
#include "shell/settings/ParameterSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// One thing the bytes told, in the order they told it.
struct CorrectionEvent {
    enum class Kind : uint8_t { Messages, Line };
    Kind kind = Kind::Messages;
    // Messages: how many complete messages in a row it stands for; a type 3
    // with a new reference-station position stands alone and carries it.
    uint32_t count = 1;
    bool base = false;
    double x = 0, y = 0, z = 0;
    // Line: the row of the link status table a reply line matched.
    LinkStatusEntry row;
};

class CCorrectionDecoder {
public:
    static constexpr size_t kMaxLinesPerDelivery = 1000;
    static constexpr size_t kMaxPendingText = 200;

    // table: read only, for as long as the decoder lives.
    CCorrectionDecoder(CRtcm2Decoder& rtcm, const CLinkStatusTable& table) : rtcm_(rtcm), table_(table) {}

    // Appends what one delivery told. mode: the source's connect mode when
    // the bytes came (0 caster and 2 module answer in text).
    void Decode(const uint8_t* bytes, size_t count, int mode, std::vector<CorrectionEvent>& out);
    const std::wstring& PendingText() const { return replyText_; }

private:
    void ReadAsText(const uint8_t* bytes, size_t count, std::vector<CorrectionEvent>& out);

    CRtcm2Decoder& rtcm_;
    const CLinkStatusTable& table_;
    std::wstring replyText_;
};

class CCorrectionRoad {
public:
    static constexpr size_t kMaxLinesPerDelivery = CCorrectionDecoder::kMaxLinesPerDelivery;
    static constexpr size_t kMaxPendingText = CCorrectionDecoder::kMaxPendingText;

    // live: the frame's solution, whose local date and time stamp a new base.
    CCorrectionRoad(ICorrectionRoadHost& host, const ParameterSet& settings, CLinkStatusBoard& linkStatus,
                    CRtcm2Decoder& rtcm, CBaseMonitor& monitor, const SolutionRecord& live);

    // Handler of UM_CORRDATA, all of it on the calling thread.
    void OnLinkData(const uint8_t* bytes, size_t count);
    // Its parts, for a decoder elsewhere: the bytes to the receiver where the
    // source needs it, then each event the decoder told.
    void Forward(const uint8_t* bytes, size_t count);
    void Apply(const CorrectionEvent& event);

    const std::wstring& PendingText() const { return decoder_.PendingText(); }

private:
    ICorrectionRoadHost& host_;
    const ParameterSet& settings_;
    CLinkStatusBoard& linkStatus_;
    CBaseMonitor& monitor_;
    const SolutionRecord& live_;
    CCorrectionDecoder decoder_;
    std::vector<CorrectionEvent> events_;
};
