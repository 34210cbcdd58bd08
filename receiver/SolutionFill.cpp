/*
 * Copies the decoder's latest DOP, position and raw observation blocks into a solution record,
 * overwriting only the fields it covers, so a reused record keeps its others.
 */
#include "receiver/SolutionFill.h"

#include <cmath>

void FillSolutionFromDecoder(SolutionRecord& r, CBinDecoder& decoder, const StringLookup& lookup)
{
    const DopMessage& dop = decoder.Dop();
    const PositionMessage& pos = decoder.Position();
    r.valid = 1;
    r.hdop = dop.hdop;
    r.vdop = dop.vdop;
    // PDOP is derived from the other two: hdop 0.8 and vdop 1.5 give sqrt(2.25 + 0.64) = 1.7.
    r.pdop = std::sqrt(dop.vdop * dop.vdop + dop.hdop * dop.hdop);
    r.satsTracked = dop.satsTracked;
    r.satsUsed = dop.satsUsed;
    r.solutionType = pos.navMode;
    r.statusText = SolutionStatusText(r.solutionType, lookup);
    r.utcYear = r.localYear = pos.utc.year;
    r.utcMonth = r.localMonth = pos.utc.month;
    r.utcDay = r.localDay = pos.utc.day;
    r.utcHour = r.localHour = pos.utc.hour;
    r.utcMinute = r.localMinute = pos.utc.minute;
    r.utcSecond = r.localSecond = pos.utc.second;
    r.latitude = pos.latitude;
    r.longitude = pos.longitude;
    r.height = pos.height;
    r.gpsWeek = pos.week;
    r.gpsSeconds = pos.secondsOfWeek;
    r.diffAge = pos.diffAge;
    r.residualSigma = pos.residualSigma;
    // Without a new channel block the record's satellites stay as they were. Clearing the flag
    // afterwards keeps the next fill from taking the same block again.
    if (decoder.Received(kMsgChannels)) {
        for (size_t i = 0; i < CBinDecoder::kChannels; ++i) r.satellites[i] = decoder.Channels()[i];
        decoder.ClearReceived(kMsgChannels);
    }
}

void FillObservationTime(SolutionRecord& r, const CBinDecoder& decoder)
{
    // With no kept block, the earlier observation week and seconds remain.
    if (!decoder.Raw96().block.kept) return;
    r.obsWeek = decoder.Raw96().week;
    r.obsSeconds = decoder.Raw96().SecondsOfWeek();
}
