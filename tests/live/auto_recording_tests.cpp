// Automatic recording: when a fix is due by time or distance, the first
// epoch's static stamp, and the stop at the epoch limit.
#include "shell/live/AutoRecording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills only the time of day and the grid position; every other field keeps the record's default.
// Time cases leave the position at 0, 0, so nothing but the clock differs between their two
// records.
SolutionRecord At(int h, int m, double s, double north = 0, double east = 0)
{
    SolutionRecord r;
    r.localHour = h, r.localMinute = m, r.localSecond = s;
    r.north = north, r.east = east;
    return r;
}

TEST(AutoRecording, DueByTimeOrDistance)
{
    struct Case {
        const char* name;
        int mode;
        double interval;
        SolutionRecord last, now;
        bool due;
    };
    // Mode 1 compares elapsed time and mode 2 compares distance. Elapsed time counts in whole
    // seconds, so 4.5 s passes for 5 while 4.4 s does not, and 23:59:58 to 0:00:03 counts as 5 s
    // across midnight. Distance has to exceed the interval: a move of 3 north and 4 east is
    // exactly 5 m and is not due, while with interval 0 a move of 0.2 mm is enough. Mode 0 is not
    // due even an hour later.
    const Case cases[] = {
        {"five seconds on", 1, 5, At(10, 0, 10.0), At(10, 0, 15.0), true},
        {"four and a half rounds up", 1, 5, At(10, 0, 10.0), At(10, 0, 14.5), true},
        {"four seconds", 1, 5, At(10, 0, 10.0), At(10, 0, 14.4), false},
        {"over a minute and hour", 1, 5, At(10, 59, 58.0), At(11, 0, 3.0), true},
        {"over midnight", 1, 5, At(23, 59, 58.0), At(0, 0, 3.0), true},
        {"just after midnight", 1, 10, At(23, 59, 58.0), At(0, 0, 3.0), false},
        {"moved 0.2 mm with interval 0", 2, 0, At(0, 0, 0, 100, 100), At(0, 0, 0, 100.0002, 100), true},
        {"same place", 2, 0, At(0, 0, 0, 100, 100), At(0, 0, 0, 100, 100), false},
        {"3 m of 5 m", 2, 5, At(0, 0, 0, 0, 0), At(0, 0, 0, 3, 0), false},
        {"5 m of 5 m", 2, 5, At(0, 0, 0, 0, 0), At(0, 0, 0, 3, 4), false},
        {"unknown mode", 0, 0, At(0, 0, 0), At(1, 0, 0), false},
    };
    for (const Case& c : cases) {
        RecordPar settings;
        settings.nElementMode = c.mode;
        settings.nElementInterval = c.interval;
        EXPECT_EQ(RecordingDue(c.last, c.now, settings), c.due) << c.name;
    }
}

// A vertex takes `smooth` epochs; fixes whose seconds are listed in `refused`
// fail the recording conditions.
class Host : public IAutoRecordingHost {
public:
    bool HasCurrentFeature() override { return feature; }
    // Returns the number of epochs gathered for the current vertex, or -1 for a refused fix, which
    // leaves that number as it was.
    int AddEpoch(const SolutionRecord& r) override
    {
        // Exact comparison of doubles works because the tests use whole seconds, which a double
        // holds exactly.
        for (double s : refused)
            if (r.localSecond == s) {
                log.push_back("refused");
                return -1;
            }
        return ++epochs;
    }
    void StampStaticHeader(const std::wstring& text, double antenna, int count) override
    {
        // Copying wide characters one by one is good for the plain ASCII tags used here. to_string
        // writes six decimals, so 1.8 becomes "1.800000" and its first four characters are "1.80".
        log.push_back("stamp " + std::string(text.begin(), text.end()) + " " + std::to_string(antenna).substr(0, 4) +
                      " " + std::to_string(count));
    }
    void DrawCurrentFeature() override { log.push_back("draw"); }
    bool HasEnoughEpochs() override { return epochs >= smooth; }
    int StoreVertex() override
    {
        // Back to 0 so that the next accepted fix counts as the first epoch of a new vertex.
        epochs = 0;
        log.push_back("stored " + std::to_string(++vertices));
        return vertices;
    }
    void RecordingStopped() override { log.push_back("stopped"); }

    bool feature = true;
    int smooth = 1;
    int epochs = 0;
    int vertices = 0;
    std::vector<double> refused;
    std::vector<std::string> log;
};

// Runs the same ten fixes, one second apart, with a limit of 3 vertices and with 0, which means no
// limit.
TEST(AutoRecording, StopsAtTheVertexLimitOnlyWhenOneIsSet)
{
    for (int limit : {3, 0}) {
        SCOPED_TRACE(limit);
        ParameterSet settings;
        settings.m_RecordPar.nElementMode = 1;
        settings.m_RecordPar.nElementInterval = 1;
        settings.m_RecordPar.nNumber = limit;
        settings.m_RecordPar.nRecordForm = 1;
        settings.m_RecordPar.nSmoothTimes = 2;
        settings.m_RecordPar.AntPar.dHgt = 1.8;
        Host host;
        // The host decides from its own field when a vertex is full, so this has to agree with
        // nSmoothTimes above.
        host.smooth = 2;
        CAutoRecording recording(host);
        // Gives the first fix something to be measured from: at 9:00:01 it is already 1 s on and
        // therefore due.
        recording.SetLastRecorded(At(9, 0, 0.0));
        recording.Start();
        for (int s = 1; s <= 10; ++s) {
            SolutionRecord r = At(9, 0, s);
            r.obsWeek = 2400;
            // The fraction of .4 must not show in the tag: the first fix has 345601.4 and is
            // stamped 345601.
            r.obsSeconds = 345600.4 + s;
            recording.OnFix(r, settings);
        }
        // Each vertex is tagged at its first epoch and written at its second.
        std::vector<std::string> expected;
        // Ten fixes at two epochs each make five vertices. With the limit at 3, the sixth fix
        // completes the last one and the remaining four leave no trace in the log.
        const int vertices = limit == 3 ? 3 : 5;
        for (int v = 0; v < vertices; ++v) {
            // Vertices start at every second fix: v = 1 begins at s = 3, hence 345603.
            expected.push_back("stamp 2400_" + std::to_string(345601 + 2 * v) + " 1.80 2");
            expected.push_back("draw");
            expected.push_back("draw");
            expected.push_back("stored " + std::to_string(v + 1));
        }
        if (limit == 3)
            expected.push_back("stopped");
        EXPECT_EQ(host.log, expected);
        EXPECT_EQ(recording.Active(), limit == 0);
    }
}

// The interval is 5 m and the fixes lie 3, 6, 7 and 9 m north of the starting point; only the one
// at 6 m is turned down by the host.
TEST(AutoRecording, RefusedFixIsNotRecordedAndTheNextGoodOneIsDue)
{
    ParameterSet settings;
    settings.m_RecordPar.nElementMode = 2;
    settings.m_RecordPar.nElementInterval = 5;
    Host host;
    host.refused = {2.0};
    CAutoRecording recording(host);
    recording.SetLastRecorded(At(9, 0, 0.0, 0, 0));
    recording.Start();
    recording.OnFix(At(9, 0, 1.0, 3, 0), settings);  // 3 m: not due
    recording.OnFix(At(9, 0, 2.0, 6, 0), settings);  // due, refused (PDOP)
    recording.OnFix(At(9, 0, 3.0, 7, 0), settings);  // 7 m from the last recorded: due
    recording.OnFix(At(9, 0, 4.0, 9, 0), settings);  // 2 m on: not due
    // One epoch fills a vertex here, so the fix at 7 m is stamped, drawn and stored at once. The
    // refused fix leaves neither a stamp nor a drawing.
    EXPECT_EQ(host.log, (std::vector<std::string>{"refused", "stamp 0_0 0.00 1", "draw", "stored 1"}));
    // The reference point must stay at 0 after the refusal. Had it moved to 6 m, the fix at 7 m
    // would be only 1 m away and would not be due.
    EXPECT_DOUBLE_EQ(recording.LastRecorded().north, 7.0);
}

// Tests the two conditions apart: first recording is started but there is no feature, then there
// is a feature but recording is stopped. No fix is refused by this host, so an epoch count of 0
// means AddEpoch was not reached.
TEST(AutoRecording, NothingWithoutAFeatureOrWhenStopped)
{
    ParameterSet settings;
    settings.m_RecordPar.nElementMode = 1;
    Host host;
    host.feature = false;
    CAutoRecording recording(host);
    recording.Start();
    recording.OnFix(At(1, 0, 0), settings);
    host.feature = true;
    recording.Stop();
    recording.OnFix(At(2, 0, 0), settings);
    EXPECT_EQ(host.epochs, 0);
}

} // namespace
