// The store road on the program's real frame with the built-in simulator
// walking: three points by the store key (one averaged over ten epochs, one
// refused while PDOP is over the limit and then stored), then a line and a
// surface recorded automatically as the simulator walks, the surface stopped
// by the store key. The data file then holds what was stored, and the points'
// grid coordinates are PROJ's for their stored latitude and longitude.
#include "AppTestEnv.h"

#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"
#include "tests/records/RecordTestSupport.h"

#include "platform/base/Text.h"

#include <cstdio>
#include <sstream>

namespace {
using RecordDlg = CDataFileRecordCorDlg;
using CreateDlg = CDataFileRecordCreateDlg;

class StoreJourneyTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        UseLanguage(LANG_ID_ENGLISH);
        CommandLineOptions options;
        options.comPorts[1] = "sim";
        options.simPath = "walking";
        Start(options);
        AdvanceClock(1000);  // the first tick: receiver port and keyboard hook
        PumpUntilIdle();
        driver_ = std::make_unique<UiTestDriver>();
        ASSERT_TRUE(PumpUntil([&] { return Frame().m_solution.satsUsed >= 4 && Frame().m_solution.gpsWeek > 0; }));
        RecordPar& p = Frame().m_params.m_RecordPar;
        p.AntPar.nMakesureMode = 0;
        p.nRecordCondition = 2;  // any solution type: the simulator is not differential
        p.dMaxStandardDeviationOfResiduals = 50.0;
        p.dMaxPDOP = 5.0;
        p.nElementInterval = 1;
    }
    // Runs the record dialog from the store key; `collect` runs while it is open.
    void Store(int form, const std::wstring& name, const std::function<void(CDialog&)>& collect,
               const std::function<void(CDialog&)>& create = {})
    {
        Frame().m_params.m_RecordPar.strName = name;
        D().OnNextDialog(RecordDlg::kTemplate, [&](CDialog& rec) {
            collect(rec);
            D().OnNextDialog(CreateDlg::kTemplate, [&](CDialog& c) {
                D().SelectListRow(CreateDlg::kFormList, form, &c);
                if (create)
                    create(c);
                D().Click(IDOK, &c);
            });
            D().Click(IDOK, &rec);
        });
        D().Key(kVkStore);
        D().Pump();
    }
    bool WaitForState(CDialog& rec, const std::wstring& state)
    {
        const bool reached = PumpUntil([&] { return D().Text(RecordDlg::kState, &rec) == state; });
        if (!reached)
            ADD_FAILURE() << "state " << WideToMb(D().Text(RecordDlg::kState, &rec)) << ", fix week "
                          << Frame().m_solution.gpsWeek << " type " << Frame().m_solution.solutionType << " pdop "
                          << Frame().m_solution.pdop << " std " << Frame().m_solution.residualSigma;
        return reached;
    }
};
}  // namespace

TEST_F(StoreJourneyTest, ThreePointsALineAndASurfaceWhileWalking)
{
    RecordPar& p = Frame().m_params.m_RecordPar;
    // One point averaged over ten epochs.
    p.nRecordForm = 1;
    p.nSmoothTimes = 10;
    Store(kFormPoint, L"P001", [&](CDialog& rec) {
        ASSERT_TRUE(WaitForState(rec, L"Collect Finish"));
        EXPECT_EQ(Frame().m_dataFile.epochBuffer.GetSize(), 10);
    });
    // One refused while PDOP is over the limit, then stored.
    p.nRecordForm = 0;
    p.dMaxPDOP = 1.0;
    Store(kFormPoint, L"P002", [&](CDialog& rec) {
        ASSERT_TRUE(WaitForState(rec, L"Pause-PDOP Too Big"));
        EXPECT_EQ(Frame().m_dataFile.epochBuffer.GetSize(), 0);
        p.dMaxPDOP = 5.0;
        ASSERT_TRUE(WaitForState(rec, L"Collect Finish"));
    });
    Store(kFormPoint, L"P003", [&](CDialog& rec) { ASSERT_TRUE(WaitForState(rec, L"Collect Finish")); });
    ASSERT_EQ(Frame().m_dataFile.GetFeatureCount(), 3);

    // A line of three vertices taken every second.
    Store(kFormLine, L"L1", [&](CDialog& rec) { ASSERT_TRUE(WaitForState(rec, L"Collect Finish")); },
          [&](CDialog& c) {
              D().SelectCombo(CreateDlg::kNumber, 2, &c);       // "3"
              D().SelectCombo(CreateDlg::kElementMode, 1, &c);  // "Auto-By Time"
          });
    ASSERT_TRUE(PumpUntil([&] { return !Frame().AutoRecording(); }));
    // A surface without a limit, stopped by the store key after four vertices.
    Store(kFormSurface, L"S1", [&](CDialog& rec) { ASSERT_TRUE(WaitForState(rec, L"Collect Finish")); },
          [&](CDialog& c) {
              D().SelectCombo(CreateDlg::kNumber, 0, &c);       // "Absoluteness"
              D().SelectCombo(CreateDlg::kElementMode, 1, &c);  // "Auto-By Time"
          });
    ASSERT_TRUE(Frame().AutoRecording());
    CFeature* surface = Frame().m_dataFile.CurrentFeature();
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return surface->vertices.size() >= 4; }));
    D().Boxes().Answer(IDOK);
    D().Key(kVkStore);
    D().Pump();
    EXPECT_FALSE(Frame().AutoRecording());

    // What the data file holds.
    const CDataFileStore& store = Frame().m_dataFile;
    ASSERT_EQ(store.GetFeatureCount(), 5);
    const std::vector<std::string> sog = Lines(store.FilePath());
    size_t points = 0, lines = 0, surfaces = 0;
    for (const std::string& l : sog) {
        points += l.find(",[POINT],") != std::string::npos;
        lines += l.find(",[LINE],") != std::string::npos;
        surfaces += l.find(",[SURFACE],") != std::string::npos;
    }
    EXPECT_EQ(points, 3u);
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(surfaces, store.GetFeature(4)->vertices.size());
    EXPECT_GE(surfaces, 4u);
    // The walk shows in the line: its vertices are apart.
    double length = 0;
    ASSERT_TRUE(store.GetFeature(3)->Length(length));
    EXPECT_GT(length, 1.0);
    // Grid coordinates of the averaged point as PROJ computes them from its latitude and longitude.
    const StoredVertex& v = store.GetFeature(0)->vertices.at(0);
    char command[256];
    std::snprintf(command, sizeof command, "echo '%.10f %.10f %.3f 0' | cct -d 4 +proj=tmerc +lon_0=%.1f +k=1 "
                  "+x_0=500000 +ellps=GRS80", v.longitude, v.latitude, v.height, Frame().m_coordSys.szdCenter);
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0;
    std::istringstream(out) >> east >> north;
    EXPECT_NEAR(v.north, north, 0.01);
    EXPECT_NEAR(v.east, east, 0.01);
}
