/*
 * Builds the receiver's text commands and sends them in fixed sequences through the command port,
 * ignoring the result of each write. Two routines driven by a one-second tick keep the data
 * coming: one searches for the receiver's baud rate after a long silence, the other asks again for
 * messages whose age in the decoder has grown too high. The GGA sentence for the caster is built
 * apart from these, from a solution record alone.
 */
#include "receiver/ReceiverCommands.h"

#include "platform/base/Text.h"
#include "receiver/NmeaFields.h"

#include "receiver/SolutionRecord.h"

#include <cmath>
#include <cstdio>

std::wstring SbasCommand(const ReceiverCommandSettings& s)
{
    if (s.sbasMode == 0) return L"$JWAASPRN,,,AUTO\r\n";
    if (s.sbasMode != 1) return {};
    if (!s.sbasPrn1.empty() && !s.sbasPrn2.empty()) return L"$JWAASPRN," + s.sbasPrn1 + L"," + s.sbasPrn2 + L"\r\n";
    // A single PRN takes the first place whichever setting holds it: sbasPrn2 = 135 alone gives
    // "$JWAASPRN,135,".
    return L"$JWAASPRN," + (s.sbasPrn1.empty() ? s.sbasPrn2 : s.sbasPrn1) + L",\r\n";
}

namespace {

std::wstring MaskCommand(int mask) { return L"$JMASK," + std::to_wstring(mask) + L"\r\n"; }

}  // namespace

void CReceiverCommander::InitReceiver(const ReceiverCommandSettings& s)
{
    if (!port_.IsOpen()) return;
    // Output is switched off first, with 200 ms to take effect before the settings follow; $JSAVE
    // comes last so that it stores them.
    Send(L"$JOFF\r\n");
    port_.Pause(200);
    switch (s.realtimeType) {
    case 0:
        Send(L"$JDIFF,NONE\r\n");
        Send(L"$JDIFF,WAAS\r\n");
        break;
    case 1:
        Send(L"$JDIFF,NONE\r\n");
        Send(L"$JDIFF,OTHER\r\n");
        break;
    case 2: Send(L"$JDIFF,NONE\r\n"); break;
    default: break;
    }
    if (const std::wstring sbas = SbasCommand(s); !sbas.empty()) Send(sbas);
    Send(MaskCommand(s.elevationMask));
    Send(L"$JBAUD,9600,OTHER\r\n");
    port_.Pause(200);
    for (const wchar_t* c : {L"$JBIN,1,2\r\n", L"$JBIN,2,1\r\n", L"$JBIN,99,.2\r\n", L"$JBIN,95,1\r\n",
                             L"$JBIN,96,1\r\n", L"$JSAVE\r\n"})
        Send(c);
}

void CReceiverCommander::ApplyDiffSource(const ReceiverCommandSettings& s, const std::function<void(bool)>& link)
{
    // A type outside 0 to 2 leaves the source and the link alone, yet the SBAS command and the
    // save still go out.
    if (s.realtimeType == 1) {
        Send(L"$JDIFF,NONE\r\n");
        Send(L"$JDIFF,OTHER\r\n");
        Send(L"$JBAUD,9600,OTHER\r\n");
        if (link) link(true);
    } else if (s.realtimeType == 0) {
        Send(L"$JDIFF,NONE\r\n");
        Send(L"$JDIFF,WAAS\r\n");
        if (link) link(false);
    } else if (s.realtimeType == 2) {
        Send(L"$JDIFF,NONE\r\n");
        if (link) link(false);
    }
    if (const std::wstring sbas = SbasCommand(s); !sbas.empty()) Send(sbas);
    Send(L"$JSAVE\r\n");
}

void CReceiverCommander::SendSbasAndMask(const ReceiverCommandSettings& s)
{
    if (!port_.IsOpen()) return;
    Send(MaskCommand(s.elevationMask));
    Send(L"$JSAVE\r\n");
    if (const std::wstring sbas = SbasCommand(s); !sbas.empty()) Send(sbas);
}

void CReceiverCommander::ActivateOmnistar(const ReceiverCommandSettings& s)
{
    Send(L"$JDIFF,NONE\r\n");
    Send(L"$JWAASPRN,,,AUTO\r\n");
    Send(L"$JDIFF,WAAS\r\n");
    if (const std::wstring sbas = SbasCommand(s); !sbas.empty()) Send(sbas);
    Send(L"$JSAVE\r\n");
}

void CReceiverCommander::BaudSearchTick()
{
    // Without a decode, a try comes at counts 0, 3, 6 and 9, so every third tick. The port moves
    // to the candidate rate and tells a receiver listening there to change to 57600.
    if (searchActive_ && port_.IsOpen() && silentSeconds_ % 3 == 0) {
        ++silentSeconds_;
        ++candidate_;
        static constexpr uint32_t kCandidates[] = {9600, 19200, 38400, 115200};
        if (candidate_ >= 0 && candidate_ < 4) {
            port_.SetBaud(kCandidates[candidate_]);
            Send(L"$JBAUD,57600\r\n");
        }
        // 115200 is the last candidate: in the same tick the port itself goes to 57600, the rate
        // requested at each try, and the search ends.
        if (candidate_ >= 3) {
            candidate_ = -1;
            searchActive_ = false;
            silentSeconds_ = 0;
            port_.SetBaud(57600);
            port_.Pause(100);
            Send(L"$JOFF\r\n");
            Send(L"$JSAVE\r\n");
        }
        return;
    }
    // After 31 ticks without a decode the next one starts the search; with the port closed the
    // count just starts over.
    if (silentSeconds_ >= 31) {
        if (port_.IsOpen()) {
            searchActive_ = true;
            candidate_ = -1;
        }
        silentSeconds_ = 0;
    } else {
        ++silentSeconds_;
    }
}

void CReceiverCommander::WatchdogTick(CBinDecoder& d)
{
    if (!port_.IsOpen()) return;
    for (int32_t id : {kMsgPosition, kMsgDop, kMsgIonoUtc, kMsgEphemeris, kMsgRawObservation, kMsgChannels, kMsgJiReply})
        d.SetAge(id, d.Age(id) + 1);
    if (++watchdogCalls_ % 30 != 0) return;
    auto rerequest = [&](int32_t id, int32_t limit, const wchar_t* command) {
        // The age must pass its limit: position data is requested again at 6, not at 5. Zeroing it
        // then leaves the receiver until the next check, 30 calls on, to answer.
        if (d.Age(id) <= limit) return;
        Send(command);
        d.SetAge(id, 0);
    };
    rerequest(kMsgPosition, 5, L"$JBIN,1,2\r\n");
    rerequest(kMsgDop, 5, L"$JBIN,2,1\r\n");
    rerequest(kMsgChannels, 10, L"$JBIN,99,.2\r\n");
    // Asked again only while the first reply field holds fewer than 4 characters.
    if (d.JiFields()[0].size() < 4) rerequest(kMsgJiReply, 10, L"$JI\r\n");
    rerequest(kMsgIonoUtc, 10, L"$JBIN,94,1\r\n");
    rerequest(kMsgEphemeris, 10, L"$JBIN,95,1\r\n");
    rerequest(kMsgRawObservation, 5, L"$JBIN,96,1\r\n");
}

std::wstring BuildUploadGGA(const SolutionRecord& r, const std::wstring& station)
{
    if (r.satsUsed < 4) return {};
    // A record that is not a place on Earth makes no sentence.
    if (!std::isfinite(r.latitude) || !std::isfinite(r.longitude) || !std::isfinite(r.height) ||
        !std::isfinite(r.utcSecond) || !std::isfinite(r.hdop) || std::fabs(r.latitude) > 90.0 ||
        std::fabs(r.longitude) > 180.0 || std::fabs(r.height) > 1e7 || std::fabs(r.hdop) > 1e6 ||
        r.utcHour < 0 || r.utcHour > 23 || r.utcMinute < 0 || r.utcMinute > 59 || r.utcSecond < 0 || r.utcSecond > 61)
        return {};
    // Time of day rounded to 0.01 s, carries included.
    long long cs = std::llround((r.utcHour * 3600.0 + r.utcMinute * 60.0 + r.utcSecond) * 100.0);
    // 23:59:59.996 rounds to 8640000 hundredths and wraps to 00:00:00.00; a leap second 23:59:60
    // wraps the same way.
    cs %= 24LL * 3600 * 100;
    if (cs < 0) cs += 24LL * 3600 * 100;
    const int hour = int(cs / 360000), minute = int(cs / 6000 % 60);
    const double second = double(cs % 6000) / 100.0;
    int latDeg, lonDeg;
    double latMin, lonMin;
    // Rounded to the five decimals printed below, so the sentence cannot show 60.00000 minutes.
    NmeaDegreesMinutes(r.latitude, 5, latDeg, latMin);
    NmeaDegreesMinutes(r.longitude, 5, lonDeg, lonMin);
    char buf[256];
    std::snprintf(buf, sizeof buf, "$GPGGA,%02d%02d%05.2f,%02d%08.5f,%s,%03d%08.5f,%s,%d,%02d,%.1f,%.2f,M,0.00,M,0,", hour,
                  minute, second, latDeg, latMin, r.latitude < 0.000001 ? "S" : "N", lonDeg, lonMin,
                  r.longitude < 0.000001 ? "W" : "E", NmeaGgaQuality(r.solutionType), r.satsUsed, r.hdop, r.height);
    std::wstring text(buf, buf + std::char_traits<char>::length(buf));
    text += station;
    // Over the bytes the link sends: a station text in Chinese goes out in
    // code page 936, two bytes a character.
    unsigned sum = 0;
    const std::string wire = WideToMb(text);
    // The checksum leaves out the '$' but covers the station text.
    for (size_t i = 1; i < wire.size(); ++i) sum ^= static_cast<unsigned char>(wire[i]);
    std::snprintf(buf, sizeof buf, "*%02X", sum);
    text.append(buf, buf + 3);
    return text;
}
