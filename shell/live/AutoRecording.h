// Automatic recording of the current feature from the live fix: by time or by
// distance since the last recorded epoch, until the feature has the epochs the
// settings ask for. The frame's data file does the storing through the host.
#pragma once

#include "receiver/SolutionRecord.h"
#include "shell/settings/ParameterSet.h"

#include <string>

class IAutoRecordingHost {
public:
    virtual ~IAutoRecordingHost() = default;
    virtual bool HasCurrentFeature() = 0;
    // Offers the fix as an epoch of the vertex being measured: the number of
    // epochs that vertex now has, or -1 when the recording conditions refuse it.
    virtual int AddEpoch(const SolutionRecord& record) = 0;
    // The static file's point tag for a vertex's first epoch.
    virtual void StampStaticHeader(const std::wstring& text, double antennaHeight, int epochs) = 0;
    // UM_VIEWREFRESH (draw the current feature) to the map view, when it exists.
    virtual void DrawCurrentFeature() = 0;
    virtual bool HasEnoughEpochs() = 0;
    // Alarm, the vertex into the data file, the record upload when set, and
    // UM_RECORDCOUNT; the feature's number of vertices, -1 when nothing was written.
    virtual int StoreVertex() = 0;
    // Saves the parameter set, redraws the feature, ends it and empties the
    // status line's count.
    virtual void RecordingStopped() = 0;
};

// Seconds from the last recorded to the current local time of day; a span
// across midnight counts on into the next day.
int ElapsedRecordingSeconds(const SolutionRecord& last, const SolutionRecord& now);
// Whether the fix is due for recording after `last` by the settings' mode.
bool RecordingDue(const SolutionRecord& last, const SolutionRecord& now, const RecordPar& settings);

class CAutoRecording {
public:
    explicit CAutoRecording(IAutoRecordingHost& host) : host_(host) {}

    // Set by the record dialog when collecting starts; cleared by the user or the limit.
    void Start() { active_ = true; }
    void Stop() { active_ = false; }
    bool Active() const { return active_; }
    // The epoch recorded last (the record dialog sets the first one).
    void SetLastRecorded(const SolutionRecord& record) { last_ = record; }
    const SolutionRecord& LastRecorded() const { return last_; }

    // One fix of the road.
    void OnFix(const SolutionRecord& record, const ParameterSet& settings);

private:
    IAutoRecordingHost& host_;
    bool active_ = false;
    SolutionRecord last_;
};
