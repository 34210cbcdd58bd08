/*
 * Takes receiver bytes through the decoder and, when a position was decoded, refreshes the shared
 * live solution and calls the host's outputs in a fixed order. Several of those calls carry no
 * record, so the solution must be complete before the first of them. Static observation blocks are
 * handled after the fix, and so are judged by the newest satellite count and PDOP. Every so many
 * fixes the platform's clock is compared with the solution's local time.
 */
#include "shell/live/FixRoad.h"

#include "platform/core/Clock.h"
#include "receiver/SolutionFill.h"
#include "shell/helpers/LiveText.h"
#include "shell/live/LocalTime.h"
#include "shell/live/NavSentence.h"

#include <cmath>

CFixRoad::CFixRoad(IFixRoadHost& host, const ParameterSet& settings, CGeodesy& geodesy,
                   const CoordSysParams& coordSys, CNmeaOutput& nmea, SolutionRecord& live)
    : host_(host), settings_(settings), geodesy_(geodesy), coordSys_(coordSys), nmea_(nmea), live_(live)
{
}

void CFixRoad::OnGpsData(const uint8_t* bytes, size_t count)
{
    if (!bytes || !decoder_.Parse(bytes, count))
        return;
    host_.ReceiverDataArrived();
    if (decoder_.WasDecoded(kMsgPosition))
        TakeFix();
    // Runs for every successful parse, with or without a position; the quality test then uses the
    // last fix.
    StaticObservation();
}

void CFixRoad::TakeFix()
{
    SolutionRecord& r = live_;
    FillSolutionFromDecoder(r, decoder_, [](uint32_t id) {
        return LiveString(id, id == kStrStatusNone ? L"None" : id == kStrStatusDif2D ? L"Dif 2D" : L"Dif 3D");
    });
    AdjustDateTime(r, settings_.m_UnitPar.strZone);
    FillObservationTime(r, decoder_);
    host_.WgsToLocal(r.latitude, r.longitude, r.height, r.north, r.east, r.up);

    // A second conversion beside the host's: it goes straight through the geodesy engine and fills
    // only the proj fields, with lb and ll as the step between.
    double lb = 0, ll = 0;
    geodesy_.Wgs84ToLocalBlh(r.latitude, r.longitude, r.height, lb, ll, r.projHeight);
    geodesy_.BlhToGrid(coordSys_.nTouYin, lb, ll, r.projNorth, r.projEast);

    // With no satellite used the texts keep what the previous fix gave them.
    if (r.satsUsed >= 1) {
        double base[3];
        const bool haveBase = host_.ReferenceStation(base);
        FormatPositionTexts(texts_, r, settings_.m_RecordPar.AntPar.dHgt, haveBase ? base : nullptr);
    }

    const NmeaOutputPar& out = settings_.m_UnitPar.NMEAOutputPar;
    if (out.bOutput && host_.NmeaPortIsOpen()) {
        nmea_.SetSolution(r);
        if (out.bGGA)
            host_.WriteNmea(nmea_.BuildGGA());
    }
    host_.SendToPositionClients(BuildNavSentence(r));
    host_.SendSolutionToRecordDialog();
    host_.RunAutomaticRecording();
    host_.DistributeSolution(r.satsUsed >= 4);
    ++fixes_;
    SetClockFromFix();
}

void CFixRoad::SetClockFromFix()
{
    // The counter starts at 500, so the first check comes at the 101st fix and later ones every
    // 601 fixes. It restarts even when the year test below refuses, which puts the next try 601
    // fixes off.
    if (++clockCounter_ < 601)
        return;
    clockCounter_ = 0;
    const SolutionRecord& r = live_;
    if (r.localYear <= 2008)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const int second = static_cast<int>(std::trunc(r.localSecond));
    // Compared to the minute only: 10:15:02 against 10:15:58 leaves the clock alone, while
    // 10:14:59 against 10:15:00 sets it.
    if (now.wYear == r.localYear && now.wMonth == r.localMonth && now.wDay == r.localDay &&
        now.wHour == r.localHour && now.wMinute == r.localMinute)
        return;
    SYSTEMTIME st = now;
    st.wYear = static_cast<WORD>(r.localYear);
    st.wMonth = static_cast<WORD>(r.localMonth);
    st.wDay = static_cast<WORD>(r.localDay);
    st.wHour = static_cast<WORD>(r.localHour);
    st.wMinute = static_cast<WORD>(r.localMinute);
    st.wSecond = static_cast<WORD>(second);
    SetLocalTime(&st);  // a refused setting changes nothing
}

void CFixRoad::StaticObservation()
{
    const SolutionRecord& r = live_;
    // The margin lets a PDOP equal to the limit pass despite rounding: with a limit of 4, 4.00005
    // is recorded and 4.0002 is not.
    if (!host_.StaticRecordingOn() || r.satsUsed < 4 || r.pdop - settings_.m_RecordPar.dMaxPDOP >= 0.0001)
        return;
    // The header must be in the file before any block is appended.
    if (!host_.StaticHasHeader())
        host_.StaticWriteHeader(r);
    auto append = [&](int32_t id, const RawBlockCopy& block) {
        if (decoder_.WasDecoded(id) && block.kept && !block.bytes.empty())
            host_.StaticAppend(block.bytes.data(), block.bytes.size());
    };
    append(kMsgEphemeris, decoder_.Raw95());
    const RawObservationMessage& obs = decoder_.Raw96();
    if (decoder_.WasDecoded(kMsgRawObservation) && obs.week > 1400 && obs.block.kept) {
        staticLast_ = obs.SecondsOfWeek();
        // Set by the first observation block and then kept until ResetStaticTimes makes it
        // negative again.
        if (staticStart_ < 0)
            staticStart_ = staticLast_;
        host_.StaticAppend(obs.block.bytes.data(), obs.block.bytes.size());
        // The fraction is cut off: 345600.9 is reported as 345600.
        host_.StaticElapsed(static_cast<uint32_t>(staticLast_));
    }
    append(kMsgSbasEphemeris, decoder_.Raw93());
    append(kMsgIonoUtc, decoder_.Raw94());
}
