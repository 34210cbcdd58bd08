#include "shell/live/CorrectionRoad.h"

#include "platform/base/Text.h"

#include <string>

CCorrectionRoad::CCorrectionRoad(ICorrectionRoadHost& host, const ParameterSet& settings,
                                 CLinkStatusBoard& linkStatus, CRtcm2Decoder& rtcm, CBaseMonitor& monitor,
                                 const SolutionRecord& live)
    : host_(host), settings_(settings), linkStatus_(linkStatus), rtcm_(rtcm), monitor_(monitor), live_(live)
{
}

void CCorrectionRoad::OnLinkData(const uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        if (!rtcm_.InputByte(bytes[i]))
            continue;
        host_.CorrectionMessageComplete();
        if (rtcm_.MessageType() == 3 && rtcm_.newPosition) {
            monitor_.CheckBase(rtcm_.x, rtcm_.y, rtcm_.z, live_.localYear, live_.localMonth, live_.localDay,
                               live_.localHour, live_.localMinute, live_.localSecond);
        }
        rtcm_.newPosition = false;
        linkStatus_.Show(L"DATA TRANS");
    }
    switch (settings_.m_RealtimePar.nExtSourceConnectMode) {
        case 1: host_.ForwardToReceiver(bytes, count); break;
        case 0:
            host_.ForwardToReceiver(bytes, count);
            ReadAsText(bytes, count);
            break;
        case 2: ReadAsText(bytes, count); break;
        default: break;
    }
}

void CCorrectionRoad::ReadAsText(const uint8_t* bytes, size_t count)
{
    // The text ends at the first zero byte, and never runs past the delivery.
    size_t length = 0;
    while (length < count && bytes[length] != 0)
        ++length;
    replyText_ += MbToWide(std::string_view(reinterpret_cast<const char*>(bytes), length));
    for (size_t n = 0; n < kMaxLinesPerDelivery; ++n) {
        size_t end = replyText_.find(L'\n');
        if (end == std::wstring::npos)
            end = replyText_.find(L'\r');
        if (end == std::wstring::npos)
            break;
        const std::wstring line = replyText_.substr(0, end);
        replyText_.erase(0, end + 1);
        MatchLine(line);
    }
    if (replyText_.size() > kMaxPendingText)
        replyText_.clear();
}

void CCorrectionRoad::MatchLine(const std::wstring& line)
{
    LinkStatusEntry row;
    if (!linkStatus_.Show(line, row))
        return;
    if (row.code == kLinkLogging || row.code == kLinkConnected) {
        host_.SetStreamAccepted(true);
        host_.UploadGGA();
        if (settings_.m_RealtimePar.nRealtimeType == 1) {
            host_.WriteReceiver(L"$JDIFF,OTHER\r\n");
            host_.WriteReceiver(L"$JBAUD,9600,OTHER\r\n");
            host_.WriteReceiver(L"$JSAVE\r\n");
        }
    } else if (row.code == kLinkUnauthorized) {
        host_.SetStreamAccepted(false);
    }
}
