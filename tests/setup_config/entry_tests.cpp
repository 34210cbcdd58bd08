// Bad entries in each configuration dialog: every one is answered with its
// message, the dialog stays open, and nothing reaches the parameter set, its
// file or the coordinate system. Good entries are saved at once and are still
// there after a restart.
#include "SetupTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "shell/app/MainFrame.h"
#include "mapview/view/GraphPar.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "shell/config/ConfigDialogs.h"

namespace {

// The message is a string resource id, looked up when compared, so the expected text follows the
// active language.
struct BadEntry {
    int control;
    std::wstring text;
    UINT message;
};

class EntryTest : public SetupTest {
protected:
    void SetUp() override
    {
        // The program must be running before the snapshots: the configuration folder, parameters
        // and coordinate system are all read from its frame.
        SetupTest::SetUp();
        StartOnOptions();
        paramFile_ = ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder));
        params_ = Frame().m_params;
        coordSys_ = Frame().m_coordSys;
    }
    // Types each bad text into its control in the dialog the steps open, presses
    // OK and expects the message with the dialog still open and the focus on the field.
    void ExpectRefused(const std::vector<OpenStep>& steps, const std::vector<BadEntry>& entries,
                       const std::function<void(CDialog&)>& prepare = {})
    {
        // Each entry walks the whole path again, and Open cancels the dialogs it leaves open, so
        // one bad text cannot linger in the field for the next.
        for (const BadEntry& e : entries) {
            SCOPED_TRACE(e.text);
            ASSERT_TRUE(Open(steps, [&](CDialog& d) {
                // Runs before the text is typed, for fields that first need a mode or switch
                // chosen in the same dialog.
                if (prepare)
                    prepare(d);
                // Drops boxes raised while the dialog opened or was prepared; the comparison below
                // expects exactly one, the refusal.
                NewBoxes();
                Enter(e.control, e.text, d);
                // The answer is queued before the tap because the box comes up while OK is being
                // handled.
                driver_->Boxes().Answer(IDOK);
                driver_->Click(IDOK, &d);
                EXPECT_FALSE(d.HasEnded());
                EXPECT_EQ(NewBoxes(), std::vector<std::wstring>{LoadStringW(e.message)});
                EXPECT_TRUE(driver_->HasFocus(e.control, &d));
            }));
        }
        ExpectNothingChanged();
    }
    // Compares the parameters in memory and the file's bytes separately, so a change that reached
    // just one of them still shows. Of the coordinate system, four fields are compared, not the
    // whole structure.
    void ExpectNothingChanged()
    {
        EXPECT_TRUE(Frame().m_params == params_);
        EXPECT_EQ(ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder)), paramFile_);
        EXPECT_EQ(Frame().m_coordSys.szdTk, coordSys_.szdTk);
        EXPECT_EQ(Frame().m_coordSys.szdDa, coordSys_.szdDa);
        EXPECT_EQ(Frame().m_coordSys.szdDf, coordSys_.szdDf);
        EXPECT_EQ(Frame().m_coordSys.nDifang, coordSys_.nDifang);
    }

    std::string paramFile_;
    ParameterSet params_;
    CoordSysParams coordSys_;
};

TEST_F(EntryTest, ReceiverMaskOutsideZeroToFiftyNine)
{
    // 60 and -5 lie just past or below the limits, while 7.5 is inside them and is refused for not
    // being a whole number. A comma is not taken as a decimal point.
    ExpectRefused({{kGpsButton, 151}}, {{1331, L"", IDS_MASK_RANGE},
                                        {1331, L"abc", IDS_MASK_RANGE},
                                        {1331, L"60", IDS_MASK_RANGE},
                                        {1331, L"-5", IDS_MASK_RANGE},
                                        {1331, L"1,5", IDS_MASK_RANGE},
                                        {1331, L"7.5", IDS_MASK_RANGE}});
}

TEST_F(EntryTest, RecordingLimits)
{
    // Picks the second item of 1068 before an entry is typed into 1069; the first group of entries
    // goes without it.
    const auto smooth = [&](CDialog& d) { driver_->SelectCombo(1068, 1, &d); };
    ExpectRefused({{kRecordButton, 165}}, {{1066, L"0.5", 516},
                                           {1066, L"abc", 516},
                                           {1066, L"", 516},
                                           {1066, L"2,5", 516},
                                           {1067, L"0.05", 517},
                                           {1067, L"x", 517},
                                           {1067, L"0,1", 517}});
    ExpectRefused({{kRecordButton, 165}}, {{1069, L"0", 515}, {1069, L"", 515}, {1069, L"3,5", 515}}, smooth);
    // Selects the second item of 1064, the mode in which 1080 takes an interval in seconds; by
    // distance the same list holds metres.
    const auto byTime = [&](CDialog& d) { driver_->SelectCombo(1064, 1, &d); };
    ExpectRefused({{kRecordButton, 165}}, {{1080, L"0.5s", 518}, {1080, L"abc", 518}, {1080, L"", 518}}, byTime);
}

TEST_F(EntryTest, AntennaHeightThatIsNoNumber)
{
    // Two steps, so the entries are typed into dialog 170 while 165 waits beneath it, and both are
    // cancelled after each one.
    ExpectRefused({{kRecordButton, 165}, {1098, 170}}, {{1081, L"", IDS_ANTENNA_NOT_NUMBER},
                                                        {1081, L"abc", IDS_ANTENNA_NOT_NUMBER},
                                                        {1081, L",5", IDS_ANTENNA_NOT_NUMBER}});
}

TEST_F(EntryTest, ZoneOutsideTwentyFourHoursOrWithBadMinutes)
{
    // 8.75 is within a day but still refused: the digits after the point are minutes, not a
    // fraction of an hour, and 75 is too many.
    ExpectRefused({{kUnitsButton, 191}}, {{1176, L"-25", 375},
                                          {1176, L"25", 375},
                                          {1176, L"8.75", 375},
                                          {1176, L"8.3060", 375},
                                          {1176, L"abc", 375},
                                          {1176, L"", 375},
                                          {1176, L"8,5", 375}});
}

// A stored zone the dialog would not take typed (empty, as other builds or a
// hand wrote it, or out of form) is shown as it is, and an untouched OK keeps
// it and closes: the dialog is never a trap, and the file stays as it was.
TEST_F(EntryTest, AStoredZoneComesBackFromAnUntouchedOkWhateverItsForm)
{
    for (const std::wstring zone : {L"", L"8.75", L"abc", L" 8"}) {
        SCOPED_TRACE(zone);
        // Written straight into the parameters, since the dialog would refuse these texts when
        // typed.
        Frame().m_params.m_UnitPar.strZone = zone;
        ASSERT_TRUE(Frame().SaveParameters());
        // Both baselines are taken after the save, so they already hold the odd zone and differ
        // from those of SetUp.
        const ParameterSet stored = Frame().m_params;
        const std::string file = ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder));
        bool closed = false;
        ASSERT_TRUE(Open({{kUnitsButton, 191}}, [&](CDialog& d) {
            NewBoxes();
            EXPECT_EQ(driver_->Text(1176, &d), zone);
            driver_->Click(IDOK, &d);
            // Read before the fallback cancel, which would otherwise make a refused OK look like a
            // dialog that closed.
            closed = d.HasEnded();
            if (!closed)
                d.EndDialog(IDCANCEL);
            EXPECT_EQ(NewBoxes(), std::vector<std::wstring>{});
        }));
        EXPECT_TRUE(closed) << "the untouched OK was refused";
        EXPECT_EQ(Frame().m_params.m_UnitPar.strZone, zone);
        EXPECT_TRUE(Frame().m_params == stored);
        EXPECT_EQ(ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder)), file);
    }
}

TEST_F(EntryTest, ScalesAndEllipsoidsThatWouldBreakEveryConversion)
{
    ExpectRefused({{kCoordSysButton, 167}, {1120, 186}}, {{1122, L"0", 1902},
                                                           {1122, L"-1", 1902},
                                                           {1122, L"abc", 1902},
                                                           {1122, L"", 1902},
                                                           {1122, L"0,9996", 1902}});
    // Taps 1131 before typing, so that the scale in 1128 is checked as part of a transformation in
    // use.
    const auto used = [&](CDialog& d) { driver_->Click(1131, &d); };
    ExpectRefused({{kCoordSysButton, 167}, {1116, 181}}, {{1128, L"0", 1902}, {1128, L"x", 1902}}, used);
    const auto userDefined = [&](CDialog& d) {
        // The user-defined ellipsoid is the last item, so its index comes from the count: with
        // five items it would be 4.
        driver_->SelectCombo(1115, static_cast<int>(driver_->Get<CComboBox>(1115, &d)->GetCount()) - 1, &d);
    };
    // The axis and the inverse flattening have separate messages. An inverse flattening of 1 is
    // positive but unusable: the minor axis a * (1 - 1/1) would be zero.
    ExpectRefused({{kCoordSysButton, 167}, {1115, 179}},
                  {{1116, L"0", 1903}, {1116, L"abc", 1903}, {1117, L"1", 1904}, {1117, L"", 1904}}, userDefined);
}

TEST_F(EntryTest, GoodEntriesAreSavedAtOnceAndSurviveARestart)
{
    ASSERT_TRUE(Open({{kRecordButton, 165}}, [&](CDialog& d) {
        // Armed before 1098 is tapped, because the antenna dialog runs inside that tap.
        driver_->OnNextDialog(170, [&](CDialog& a) {
            // The unit may be typed with the number: "1.875m" is stored as 1.875.
            driver_->SetEditText(1081, L"1.875m", &a);
            driver_->SelectCombo(1082, 0, &a);
            driver_->Click(IDOK, &a);
        });
        driver_->Click(1098, &d);
        Enter(1067, L"0.0502", d);
        // The mode is chosen before the interval, as the items of 1080 depend on it; index 3 gives
        // 50.0 here because the mode is distance.
        driver_->SelectCombo(1064, 2, &d);  // by distance
        driver_->SelectCombo(1080, 3, &d);  // 50m
        driver_->Click(IDOK, &d);
    }));
    ASSERT_TRUE(Open({{kGpsButton, 151}}, [&](CDialog& d) {
        Enter(1331, L"12", d);
        driver_->Click(IDOK, &d);
    }));
    ASSERT_TRUE(Open({{kUnitsButton, 191}}, [&](CDialog& d) {
        Enter(1176, L"-3.3000", d);
        driver_->SelectCombo(1334, 1, &d);
        driver_->Click(IDOK, &d);
    }));
    ASSERT_TRUE(Open({{kMonitorButton, 169}}, [&](CDialog& d) {
        driver_->SelectCombo(1070, 0, &d);
        driver_->Click(IDOK, &d);
    }));
    // A copy, not a reference: it has to outlive the Stop below to be compared with what the next
    // start loads.
    const ParameterSet changed = Frame().m_params;
    EXPECT_EQ(changed.m_RecordPar.AntPar.dHgt, 1.875);
    EXPECT_EQ(changed.m_RecordPar.AntPar.nMakesureMode, 0);
    EXPECT_EQ(changed.m_RecordPar.dMaxStandardDeviationOfResiduals, 0.0502);
    EXPECT_EQ(changed.m_RecordPar.nElementMode, 2);
    EXPECT_EQ(changed.m_RecordPar.nElementInterval, 50.0);
    EXPECT_EQ(changed.m_PublicPar.GPSPar.nMarkAngle, 12);
    EXPECT_EQ(changed.m_UnitPar.strZone, L"-3.3000");
    EXPECT_EQ(changed.m_UnitPar.nNEDisplayType, 1);
    // The list runs opposite to the flag: item 0 stands for 1.
    EXPECT_EQ(changed.m_SurveillePar.bSendRecordData, 1);

    Stop();
    // The test saves nothing itself, so the values can match after this start only if the OK taps
    // wrote them.
    Start(CommandLineOptions{});
    EXPECT_TRUE(Frame().m_params == changed);
}

TEST_F(EntryTest, ByHandKeepsTheIntervalAndCancelKeepsWhatSetChanged)
{
    // Set in memory without saving, and just the parameter snapshot is renewed. The file snapshot
    // stays that of SetUp, so the check after Cancel also proves that the 7.0 was not written out
    // by the way.
    Frame().m_params.m_RecordPar.nElementInterval = 7.0;
    params_ = Frame().m_params;
    ASSERT_TRUE(Open({{kRecordButton, 165}}, [&](CDialog& d) {
        driver_->OnNextDialog(170, [&](CDialog& a) {
            driver_->SetEditText(1081, L"2.5", &a);
            driver_->Click(IDOK, &a);
        });
        driver_->Click(1098, &d);
        // OK in the antenna dialog hands the height to the recording dialog, which shows it with
        // three decimals; the parameters must not have it until that dialog is confirmed too.
        EXPECT_EQ(driver_->Text(1078, &d), L"2.500m");
        driver_->Click(IDCANCEL, &d);
    }));
    ExpectNothingChanged();
    ASSERT_TRUE(Open({{kRecordButton, 165}}, [&](CDialog& d) {
        // By hand, the interval field is greyed, so OK has to leave the stored 7.0 alone rather
        // than take a value from the field.
        EXPECT_FALSE(driver_->Enabled(1080, &d));
        driver_->Click(IDOK, &d);
    }));
    EXPECT_EQ(Frame().m_params.m_RecordPar.nElementInterval, 7.0);
}

}  // namespace

namespace {

TEST_F(EntryTest, BackgroundColourGoesToTheMapSettingsOnlyOnOk)
{
    const std::wstring path = Frame().m_project.strConfigFolder + L"\\GraphPar";
    // Loads a new settings object from the file on each call, so the comparisons see what was
    // stored and not a colour held in memory by the program.
    const auto stored = [&] {
        GraphPar settings;
        settings.SetFilePath(path);
        settings.Load();
        return settings.GetBackColor();
    };
    const COLORREF before = stored();
    const auto chooseColour = [&](CDialog& d, int answer) {
        // The colour chooser is awaited under template 0. The colour is typed even when the answer
        // is Cancel, so that case proves the typed values are dropped.
        driver_->OnNextDialog(0, [&, answer](CDialog& chooser) {
            driver_->SetEditText(CColorDialog::kRedId, L"10", &chooser);
            driver_->SetEditText(CColorDialog::kGreenId, L"20", &chooser);
            driver_->SetEditText(CColorDialog::kBlueId, L"30", &chooser);
            driver_->Click(answer, &chooser);
        });
        driver_->Click(1274, &d);
    };
    // The chooser cancelled: the sample keeps its colour, and OK stores it again.
    ASSERT_TRUE(Open({{kColorButton, 298}}, [&](CDialog& d) {
        chooseColour(d, IDCANCEL);
        EXPECT_EQ(driver_->Get<CButtonColor>(1274, &d)->GetColor(), before);
        driver_->Click(IDOK, &d);
    }));
    EXPECT_EQ(stored(), before);
    // Chosen, then the dialog cancelled: nothing stored.
    ASSERT_TRUE(Open({{kColorButton, 298}}, [&](CDialog& d) {
        chooseColour(d, IDOK);
        // The sample already shows the new colour here, which makes the unchanged file after
        // Cancel a real check.
        EXPECT_EQ(driver_->Get<CButtonColor>(1274, &d)->GetColor(), RGB(10, 20, 30));
        driver_->Click(IDCANCEL, &d);
    }));
    EXPECT_EQ(stored(), before);
    // Chosen and confirmed.
    ASSERT_TRUE(Open({{kColorButton, 298}}, [&](CDialog& d) {
        chooseColour(d, IDOK);
        driver_->Click(IDOK, &d);
    }));
    EXPECT_EQ(stored(), RGB(10, 20, 30));
}

TEST_F(EntryTest, AntennaDialogWithoutItsConfirmRowKeepsTheConfirmMode)
{
    // Built and run directly instead of through the options page, so that the confirm row can be
    // switched off by its field before the dialog opens.
    CConfigRecordAntSetDlg dialog(&Frame());
    dialog.m_dHgt = 1.5;
    dialog.m_nMakesureMode = 1;
    dialog.m_bConfirmActive = 0;
    // Must be armed before DoModal, which does not return until the dialog has ended.
    driver_->OnNextDialog(170, [&](CDialog& d) {
        EXPECT_EQ(driver_->Text(1081, &d), L"1.500m");
        EXPECT_FALSE(driver_->Enabled(1082, &d));
        // With the row off the list has no selection. OK must not copy that -1 into the mode,
        // which is why 1 is expected at the end.
        EXPECT_EQ(driver_->Get<CComboBox>(1082, &d)->GetCurSel(), -1);
        driver_->SetEditText(1081, L"2.125", &d);
        driver_->Click(IDOK, &d);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_dHgt, 2.125);
    EXPECT_EQ(dialog.m_nMakesureMode, 1);
}

}  // namespace
