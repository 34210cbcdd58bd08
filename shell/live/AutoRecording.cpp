#include "shell/live/AutoRecording.h"

#include "platform/base/Format.h"

#include <cmath>

int ElapsedRecordingSeconds(const SolutionRecord& last, const SolutionRecord& now)
{
    int seconds = static_cast<int>(std::trunc(now.localSecond - last.localSecond + 0.5)) +
                  ((now.localHour - last.localHour) * 60 - last.localMinute + now.localMinute) * 60;
    // Past midnight the difference would stay negative for a day and recording
    // would stop in silence.
    if (seconds < 0)
        seconds += 86400;
    return seconds;
}

bool RecordingDue(const SolutionRecord& last, const SolutionRecord& now, const RecordPar& s)
{
    switch (s.nElementMode) {
        case 1: return ElapsedRecordingSeconds(last, now) >= s.nElementInterval;
        case 2: {
            const double d = std::hypot(now.north - last.north, now.east - last.east);
            return d - s.nElementInterval > 0.0001;
        }
        default: return false;
    }
}

void CAutoRecording::OnFix(const SolutionRecord& record, const ParameterSet& settings)
{
    if (!active_ || !host_.HasCurrentFeature())
        return;
    const RecordPar& rp = settings.m_RecordPar;
    if (!RecordingDue(last_, record, rp))
        return;
    // A fix the recording conditions refuse is not recorded, and the next
    // good one is due at once.
    const int epochs = host_.AddEpoch(record);
    if (epochs < 0)
        return;
    last_ = record;
    if (epochs == 1) {
        host_.StampStaticHeader(FormatW(L"%d_%.0f", record.obsWeek, record.obsSeconds), rp.AntPar.dHgt,
                                rp.nRecordForm == 1 ? rp.nSmoothTimes : 1);
    }
    host_.DrawCurrentFeature();
    if (!host_.HasEnoughEpochs())
        return;
    const int vertices = host_.StoreVertex();
    if (vertices < 0)
        return;
    // The limit counts the vertices of the line or surface.
    if (rp.nNumber >= 1 && vertices >= rp.nNumber) {
        active_ = false;
        host_.RecordingStopped();
    }
}
