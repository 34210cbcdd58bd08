/*
 * Turns each delivery of link bytes into events and acts on them. Complete messages and reply
 * lines that match the status table become events in one list, which is then applied in order to
 * the host, the base monitor and the status board. The connect mode decides both side paths: modes
 * 0 and 2 are also read as text, modes 0 and 1 are passed on to the receiver. Decoder state and
 * unfinished reply text live on between deliveries, so deliveries must come in the order they
 * arrived.
 */
#include "shell/live/CorrectionRoad.h"

#include "platform/base/Text.h"

#include <string>

void CCorrectionDecoder::Decode(const uint8_t* bytes, size_t count, int mode, std::vector<CorrectionEvent>& out)
{
    if (!bytes || count == 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        if (!rtcm_.InputByte(bytes[i]))
            continue;
        CorrectionEvent e;
        if (rtcm_.MessageType() == 3 && rtcm_.newPosition) {
            e.base = true;
            e.x = rtcm_.x, e.y = rtcm_.y, e.z = rtcm_.z;
        }
        // Cleared after each complete message, so a later type 3 message can't report the same
        // coordinates again as new.
        rtcm_.newPosition = false;
        out.push_back(e);
    }
    if (mode == 0 || mode == 2)
        ReadAsText(bytes, count, out);
}

void CCorrectionDecoder::ReadAsText(const uint8_t* bytes, size_t count, std::vector<CorrectionEvent>& out)
{
    // The text ends at the first zero byte, and never runs past the delivery.
    size_t length = 0;
    while (length < count && bytes[length] != 0)
        ++length;
    replyText_ += MbToWide(std::string_view(reinterpret_cast<const char*>(bytes), length));
    for (size_t n = 0; n < kMaxLinesPerDelivery; ++n) {
        // A carriage return ends a line only when no line feed is pending: "OK\r\nX" gives "OK\r"
        // and leaves "X" for the next delivery.
        size_t end = replyText_.find(L'\n');
        if (end == std::wstring::npos)
            end = replyText_.find(L'\r');
        if (end == std::wstring::npos)
            break;
        const std::wstring line = replyText_.substr(0, end);
        replyText_.erase(0, end + 1);
        CorrectionEvent e;
        e.kind = CorrectionEvent::Kind::Line;
        if (LookupLinkStatus(table_, line, e.row))
            out.push_back(std::move(e));
    }
    // What is left over 200 characters is dropped whole, so binary data without line ends can't
    // pile up.
    if (replyText_.size() > kMaxPendingText)
        replyText_.clear();
}

// The decoder keeps a reference to the board's table, so the board must outlive this object, as
// must the other references.
CCorrectionRoad::CCorrectionRoad(ICorrectionRoadHost& host, const ParameterSet& settings,
                                 CLinkStatusBoard& linkStatus, CRtcm2Decoder& rtcm, CBaseMonitor& monitor,
                                 const SolutionRecord& live)
    : host_(host), settings_(settings), linkStatus_(linkStatus), monitor_(monitor), live_(live),
      decoder_(rtcm, linkStatus.Table())
{
}

void CCorrectionRoad::OnLinkData(const uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    events_.clear();
    decoder_.Decode(bytes, count, settings_.m_RealtimePar.nExtSourceConnectMode, events_);
    Forward(bytes, count);
    for (const CorrectionEvent& e : events_)
        Apply(e);
}

void CCorrectionRoad::Forward(const uint8_t* bytes, size_t count)
{
    const int mode = settings_.m_RealtimePar.nExtSourceConnectMode;
    if (bytes && count > 0 && (mode == 0 || mode == 1))
        host_.ForwardToReceiver(bytes, count);
}

void CCorrectionRoad::Apply(const CorrectionEvent& e)
{
    if (e.kind == CorrectionEvent::Kind::Messages) {
        host_.CorrectionMessageComplete();
        if (e.base) {
            monitor_.CheckBase(e.x, e.y, e.z, live_.localYear, live_.localMonth, live_.localDay, live_.localHour,
                               live_.localMinute, live_.localSecond);
        }
        linkStatus_.Show(L"DATA TRANS");
        return;
    }
    linkStatus_.ShowRow(e.row);
    // Either code marks the stream accepted and sends a position at once; codes other than these
    // and the unauthorized one leave the flag as it was.
    if (e.row.code == kLinkLogging || e.row.code == kLinkConnected) {
        host_.SetStreamAccepted(true);
        host_.UploadGGA();
        if (settings_.m_RealtimePar.nRealtimeType == 1) {
            host_.WriteReceiver(L"$JDIFF,OTHER\r\n");
            host_.WriteReceiver(L"$JBAUD,9600,OTHER\r\n");
            host_.WriteReceiver(L"$JSAVE\r\n");
        }
    } else if (e.row.code == kLinkUnauthorized) {
        host_.SetStreamAccepted(false);
    }
}
