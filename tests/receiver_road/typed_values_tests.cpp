// Typed values in the dialogs that keep the receiver's and the coordinate
// system's numbers: a number no value can be ("1e999", "NaN", "inf") is
// refused where it is typed, with the dialog's message for a bad number, and
// nothing reaches the program; a stored number that a field shows rounded
// comes back exactly when the field is left as shown. The access-point
// names offered for the module come with them.
#include "tests/setup_config/SetupTestEnv.h"

#include "platform/base/Text.h"
#include "platform/ui/ComboBox.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/helpers/ValueRange.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

constexpr UINT kBadPdop = 516, kBadStd = 517, kBadInterval = 518, kBadAntenna = 1901, kBadScale = 1902,
               kBadAxis = 1903;

class TypedValuesTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        StartOnOptions();
    }
};

struct Field {
    const char* what;
    std::vector<OpenStep> steps;
    int control;
    UINT message;
    // Done in the dialog before the text is typed (the "Used" box, a list choice).
    std::function<void(UiTestDriver&, CDialog&)> prepare;
    // A number past what a double holds is called too big, with the range (not "not a number").
    std::optional<Quantity> saysTooBig = std::nullopt;
};

void TickUsed(UiTestDriver& d, CDialog& dialog) { d.Click(1131, &dialog); }

TEST_F(TypedValuesTest, NumbersNoValueCanBeAreRefusedWhereTheyAreTyped)
{
    const std::vector<OpenStep> seven{{kCoordSysButton, 167}, {1114, 180}};
    const std::vector<OpenStep> plane{{kCoordSysButton, 167}, {1116, 181}};
    const std::vector<OpenStep> vertical{{kCoordSysButton, 167}, {1117, 182}};
    const std::vector<OpenStep> correction{{kCoordSysButton, 167}, {1118, 185}};
    const std::vector<OpenStep> fitting{{kCoordSysButton, 167}, {1119, 183}};
    const std::vector<OpenStep> projection{{kCoordSysButton, 167}, {1120, 186}};
    const std::vector<OpenStep> ellipsoid{{kCoordSysButton, 167}, {1115, 179}};
    const auto userDefined = [](UiTestDriver& d, CDialog& dialog) {
        d.SelectCombo(1115, static_cast<int>(d.Get<CComboBox>(1115, &dialog)->GetCount()) - 1, &dialog);
    };
    const auto byTime = [](UiTestDriver& d, CDialog& dialog) { d.SelectCombo(1064, 1, &dialog); };
    // The plane block's stored scale is 0, which its own check refuses first.
    const auto planeInUse = [](UiTestDriver& d, CDialog& dialog) {
        TickUsed(d, dialog);
        d.SetEditText(1128, L"1", &dialog);
    };
    const std::vector<Field> fields{
        {"seven DX", seven, 1125, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"seven RX", seven, 1127, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"seven scale", seven, 1128, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"plane rotation", plane, 1134, IDS_NUMBER_NOT_FINITE, planeInUse},
        {"plane scale", plane, 1128, kBadScale, TickUsed},
        {"vertical slope", vertical, 1139, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"correction north", correction, 1146, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"fitting A0", fitting, 1142, IDS_NUMBER_NOT_FINITE, TickUsed},
        {"projection meridian", projection, 1120, IDS_NUMBER_NOT_FINITE, {}},
        {"projection false northing", projection, 1117, IDS_NUMBER_NOT_FINITE, {}},
        {"projection scale", projection, 1122, kBadScale, {}},
        {"ellipsoid axis", ellipsoid, 1116, kBadAxis, userDefined},
        {"max PDOP", {{kRecordButton, 165}}, 1066, kBadPdop, {}},
        {"max STD", {{kRecordButton, 165}}, 1067, kBadStd, {}},
        {"interval", {{kRecordButton, 165}}, 1080, kBadInterval, byTime},
        {"antenna height", {{kRecordButton, 165}, {1098, 170}}, 1081, kBadAntenna, {}, Quantity::kAntennaHeight},
    };
    const ParameterSet params = Frame().m_params;
    const CoordSysParams coordSys = Frame().m_coordSys;
    const std::string paramFile = ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder));
    // The case first reported in every form; the others in two forms each.
    const std::vector<std::wstring> all{L"1e999", L"-1e999", L"NaN", L"inf", L"-Infinity", L" 2e400m"};
    for (const Field& f : fields) {
        const bool first = &f == &fields.front();
        const bool last = &f == &fields.back();
        for (const std::wstring& text : first || last ? all : std::vector<std::wstring>{L"1e999", L"nan"}) {
            SCOPED_TRACE(std::string(f.what) + " " + WideToMb(text));
            ASSERT_TRUE(Open(f.steps, [&](CDialog& d) {
                if (f.prepare)
                    f.prepare(*driver_, d);
                NewBoxes();
                Enter(f.control, text, d);
                driver_->Boxes().Answer(IDOK);
                driver_->Click(IDOK, &d);
                EXPECT_FALSE(d.HasEnded());
                const bool nan = text == L"NaN" || text == L"nan";
                const std::wstring said =
                    f.saysTooBig && !nan ? TooBigWarning(*f.saysTooBig) : LoadStringW(f.message);
                EXPECT_EQ(NewBoxes(), std::vector<std::wstring>{said});
                EXPECT_TRUE(driver_->HasFocus(f.control, &d));
            }));
        }
    }
    // Nothing reached the program, its parameter file or its coordinate system.
    EXPECT_TRUE(Frame().m_params == params);
    EXPECT_EQ(ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder)), paramFile);
    EXPECT_EQ(Frame().m_coordSys.szddx, coordSys.szddx);
    EXPECT_EQ(Frame().m_coordSys.nSevenPar, coordSys.nSevenPar);
    EXPECT_EQ(Frame().m_coordSys.szdDa, coordSys.szdDa);
    EXPECT_EQ(Frame().m_coordSys.szdCenter, coordSys.szdCenter);
}

TEST_F(TypedValuesTest, NumbersShownRoundedComeBackExactlyWhenLeftAsShown)
{
    RecordPar& r = Frame().m_params.m_RecordPar;
    r.dMaxStandardDeviationOfResiduals = 0.0502;
    r.dMaxPDOP = 2.3456;
    r.nElementMode = 2;
    r.nElementInterval = 12.3456;
    r.AntPar.dHgt = 1.23456;
    const RecordPar before = r;
    struct Shown {
        int control;
        const wchar_t* text;
    };
    // Max STD 0.0502 shows "0.050", which OK would refuse if it read the text.
    ASSERT_TRUE(Open({{kRecordButton, 165}}, [&](CDialog& d) {
        for (const Shown& s : {Shown{1067, L"0.050"}, Shown{1066, L"2.35"}, Shown{1080, L"12.35m"}})
            EXPECT_EQ(driver_->Text(s.control, &d), s.text);
        driver_->OnNextDialog(170, [&](CDialog& a) {
            EXPECT_EQ(driver_->Text(1081, &a), L"1.235m");
            driver_->Click(IDOK, &a);
        });
        driver_->Click(1098, &d);
        NewBoxes();
        driver_->Click(IDOK, &d);
        EXPECT_TRUE(d.HasEnded());
        EXPECT_TRUE(NewBoxes().empty());
    }));
    EXPECT_EQ(r.dMaxStandardDeviationOfResiduals, 0.0502);
    EXPECT_EQ(r.dMaxPDOP, 2.3456);
    EXPECT_EQ(r.nElementInterval, 12.3456);
    EXPECT_EQ(r.AntPar.dHgt, 1.23456);
    EXPECT_TRUE(r == before);

    // A value typed over one of them is read as typed, the rest stay.
    ASSERT_TRUE(Open({{kRecordButton, 165}}, [&](CDialog& d) {
        Enter(1067, L"0.06", d);
        driver_->Click(IDOK, &d);
    }));
    EXPECT_EQ(r.dMaxStandardDeviationOfResiduals, 0.06);
    EXPECT_EQ(r.dMaxPDOP, 2.3456);

    // An ellipsoid of the user's own, shown with four and ten decimals.
    Frame().m_coordSys.szDatum = L"Own";
    Frame().m_coordSys.szdDa = 6378137.123456789;
    Frame().m_coordSys.szdDf = 298.25722356312345;
    ASSERT_TRUE(Open({{kCoordSysButton, 167}}, [&](CDialog& editor) {
        driver_->OnNextDialog(179, [&](CDialog& e) {
            EXPECT_EQ(driver_->Text(1116, &e), L"6378137.1235");
            driver_->Click(IDOK, &e);
        });
        driver_->Click(1115, &editor);
        driver_->Click(IDOK, &editor);
    }));
    EXPECT_EQ(Frame().m_coordSys.szdDa, 6378137.123456789);
    EXPECT_EQ(Frame().m_coordSys.szdDf, 298.25722356312345);
}

TEST_F(TypedValuesTest, AccessPointNamesOfferEightySevenCarriers)
{
    // Options, real-time setting, external source "Set", then "Adv.".
    std::vector<std::wstring> names;
    ASSERT_TRUE(Open({{1074, 172}, {1098, 173}, {1106, 175}}, [&](CDialog& apn) {
        auto* list = driver_->Get<CComboBox>(1107, &apn);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetCount(); ++i)
            names.push_back(list->GetLBText(i));
    }));
    EXPECT_EQ(names.size(), 87u);
    EXPECT_EQ(names.front(), L"cmnet");
    std::vector<std::wstring> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name twice";
    for (const std::wstring& n : names)
        EXPECT_TRUE(!n.empty() && n.find_first_of(L" ,\r\n") == std::wstring::npos) << WideToMb(n);
}

}  // namespace

namespace {

// One numeric entry: where a person finds it, the kind of number it takes, a
// value a real survey uses and one no real system, antenna or tolerance has.
struct NumericEntry {
    const char* what;
    int view;                     // the page it is reached from
    std::vector<OpenStep> steps;  // to its dialog; none: it is on the page
    int control;
    Quantity kind;
    std::wstring real;
    std::wstring absurd;
    // Done before the text is typed (the "Used" box, a list choice).
    std::function<void(UiTestDriver&, CWnd&)> prepare = {};
    int commit = IDOK;            // what takes the value
    UINT ownMessage = 0;          // an entry whose own message already says its range
    bool endsOnOk = true;         // false: OK goes on to open a port, which the test has not
    // Set: the dialog (the template of the one step) opens by this command of the section's menu.
    UINT section = 0;
    UINT command = 0;
};

TEST_F(TypedValuesTest, EveryNumericEntryKeepsRealValuesAndRefusesAbsurdOnesSayingTheRange)
{
    const auto used = [](UiTestDriver& d, CWnd& w) { d.Click(1131, &w); };
    const auto planeInUse = [](UiTestDriver& d, CWnd& w) {
        d.Click(1131, &w);
        d.SetEditText(1128, L"1", &w);
    };
    const auto choose = [](int list, int index) {
        return [list, index](UiTestDriver& d, CWnd& w) { d.SelectCombo(list, index, &w); };
    };
    const auto userDefined = [](UiTestDriver& d, CWnd& w) {
        d.SelectCombo(1115, static_cast<int>(d.Get<CComboBox>(1115, &w)->GetCount()) - 1, &w);
    };
    // The display filter's count of recent records is typed only with its box ticked.
    const auto recentTicked = [](UiTestDriver& d, CWnd& w) {
        if (!d.Check(1164, &w))
            d.Click(1164, &w);
    };
    constexpr UINT kFilterCommand = 32887, kNavOptionCommand = 32832;
    const std::vector<OpenStep> seven{{kCoordSysButton, 167}, {1114, 180}};
    const std::vector<OpenStep> plane{{kCoordSysButton, 167}, {1116, 181}};
    const std::vector<OpenStep> vertical{{kCoordSysButton, 167}, {1117, 182}};
    const std::vector<OpenStep> fitting{{kCoordSysButton, 167}, {1119, 183}};
    const std::vector<OpenStep> correction{{kCoordSysButton, 167}, {1118, 185}};
    const std::vector<OpenStep> projection{{kCoordSysButton, 167}, {1120, 186}};
    const std::vector<OpenStep> ellipsoid{{kCoordSysButton, 167}, {1115, 179}};
    const std::vector<OpenStep> record{{kRecordButton, 165}};
    const std::vector<OpenStep> antenna{{kRecordButton, 165}, {1098, 170}};
    constexpr int kOptions = 51, kConvert = 61, kPolar = 62, kOffset = 63, kMeet = 64;
    const std::vector<NumericEntry> entries{
        {"seven-parameter DX", kOptions, seven, 1125, Quantity::kDatumShift, L"-15.415", L"1e308", used},
        {"seven-parameter DZ", kOptions, seven, 1126, Quantity::kDatumShift, L"104.2", L"-200000", used},
        {"seven-parameter RX", kOptions, seven, 1127, Quantity::kDatumRotation, L"1.2", L"3601", used},
        {"seven-parameter scale", kOptions, seven, 1128, Quantity::kDatumScale, L"-4.5", L"1e12", used},
        {"plane shift", kOptions, plane, 1125, Quantity::kPlaneShift, L"-3845123.5", L"1e9", planeInUse},
        {"plane rotation", kOptions, plane, 1134, Quantity::kPlaneRotation, L"0.0130", L"400", planeInUse},
        {"plane scale", kOptions, plane, 1128, Quantity::kPlaneScale, L"1.0000123", L"11", used},
        {"plane origin", kOptions, plane, 1136, Quantity::kGridCoordinate, L"4421309.2", L"2e8", planeInUse},
        {"vertical slope", kOptions, vertical, 1139, Quantity::kHeightSlope, L"0.00001", L"2", used},
        {"vertical constant", kOptions, vertical, 1141, Quantity::kCorrection, L"12.5", L"1e6", used},
        {"fitting A0", kOptions, fitting, 1142, Quantity::kFittingCoefficient, L"-10.2", L"1e6", used},
        {"fitting origin", kOptions, fitting, 1144, Quantity::kGridCoordinate, L"4421309.2", L"1e300", used},
        {"correction north", kOptions, correction, 1146, Quantity::kCorrection, L"0.35", L"1e6", used},
        {"central meridian", kOptions, projection, 1120, Quantity::kCentralMeridian, L"117", L"181"},
        {"false northing", kOptions, projection, 1117, Quantity::kFalseOffset, L"10000000", L"2e8"},
        {"false easting", kOptions, projection, 1121, Quantity::kFalseOffset, L"38500000", L"1e308"},
        {"projection scale", kOptions, projection, 1122, Quantity::kProjectionScale, L"0.9996", L"2"},
        {"projection height", kOptions, projection, 1123, Quantity::kProjectionHeight, L"1500", L"20000"},
        {"origin latitude", kOptions, projection, 1124, Quantity::kLatitude, L"30.3000", L"91", choose(1119, 2)},
        {"semi-major axis", kOptions, ellipsoid, 1116, Quantity::kSemiMajorAxis, L"6378137", L"1e308", userDefined},
        {"inverse flattening", kOptions, ellipsoid, 1117, Quantity::kInverseFlattening, L"298.257", L"1e6",
         userDefined},
        {"max PDOP", kOptions, record, 1066, Quantity::kMaxPdop, L"6", L"1e308"},
        {"max STD", kOptions, record, 1067, Quantity::kMaxStd, L"0.5", L"5000"},
        {"smoothing", kOptions, record, 1069, Quantity::kSmoothingCount, L"10", L"99999", choose(1068, 1)},
        {"interval by time", kOptions, record, 1080, Quantity::kTimeInterval, L"5s", L"1e308s", choose(1064, 1)},
        {"interval by distance", kOptions, record, 1080, Quantity::kDistanceInterval, L"20m", L"1e9m",
         choose(1064, 2)},
        {"antenna height", kOptions, antenna, 1081, Quantity::kAntennaHeight, L"-0.300", L"1e308"},
        {"mask angle", kOptions, {{kGpsButton, 151}}, 1331, Quantity::kElevationMask, L"15", L"90", {}, IDOK, 1900},
        {"caster port", kOptions, {{1074, 172}, {1098, 173}}, 1093, Quantity::kTcpPort, L"2101", L"70000", {}, IDOK,
         9426, false},
        {"polar north", kPolar, {}, 1259, Quantity::kGridCoordinate, L"4421309.2", L"1e308", {}, 1218},
        {"polar angle", kPolar, {}, 1211, Quantity::kAngle, L"45.3000", L"400", {}, 1218},
        {"polar distance", kPolar, {}, 1212, Quantity::kDistance, L"25", L"2e6", {}, 1218},
        {"offset start east", kOffset, {}, 1253, Quantity::kGridCoordinate, L"38512345.6", L"-1e200", {}, 1218},
        {"meet end north", kMeet, {}, 1249, Quantity::kGridCoordinate, L"4421309.2", L"1e9", {}, 1218},
        {"convert north", kConvert, {}, 1192, Quantity::kGridCoordinate, L"4421309.2", L"1e308", choose(1190, 0), 1198},
        {"convert height", kConvert, {}, 1193, Quantity::kHeight, L"52.3", L"1e7", choose(1190, 0), 1198},
        {"filter recent count", kViewMap, {{0, 189}}, 1169, Quantity::kRecentCount, L"15", L"1e9", recentTicked,
         IDOK, 0, true, ID_MAIN_MAP, kFilterCommand},
        {"stakeout prompt range", kViewNavigation, {{0, 319}}, 1286, Quantity::kDistance, L"1.5m", L"2e6m", {}, IDOK,
         0, true, ID_MAIN_NAVIGATION, kNavOptionCommand},
    };
    // A calculator names the field it refuses as its page labels it: the group, then the axis.
    const std::map<std::pair<int, int>, std::pair<UINT, const wchar_t*>> calculatorFields{
        {{kPolar, 1259}, {7427, L"N"}},   {{kPolar, 1211}, {7428, nullptr}}, {{kPolar, 1212}, {7429, nullptr}},
        {{kOffset, 1253}, {7424, L"E"}},  {{kMeet, 1249}, {7423, L"N"}},     {{kConvert, 1192}, {7430, L"x"}},
        {{kConvert, 1193}, {7430, L"h"}},
    };
    for (const NumericEntry& e : entries) {
        std::wstring warning = e.ownMessage ? LoadStringW(e.ownMessage) : RangeWarning(e.kind);
        if (const auto field = calculatorFields.find({e.view, e.control}); field != calculatorFields.end()) {
            const auto& [group, axis] = field->second;
            warning = RangeWarning(e.kind, LoadStringW(group) + (axis ? std::wstring(L" ") + axis : std::wstring()));
        }
        for (const bool absurd : {true, false}) {
            const std::wstring& text = absurd ? e.absurd : e.real;
            SCOPED_TRACE(std::string(e.what) + " " + WideToMb(text));
            // Types the value as a person does, takes it, and says what boxes came up.
            const auto attempt = [&](CWnd& w) {
                if (e.prepare)
                    e.prepare(*driver_, w);
                NewBoxes();
                driver_->SetEditText(e.control, text, &w);
                driver_->Boxes().Answer(IDOK);
                driver_->Click(e.commit, &w);
                return NewBoxes();
            };
            Frame().SwitchToView(e.view);  // false when it is shown already
            CWnd* page = Frame().MasterFrame()->FindView(e.view);
            ASSERT_NE(page, nullptr);
            if (e.steps.empty()) {
                // A calculator's page: the fields of the other points are left as they are.
                for (int id : {1259, 1260, 1211, 1212, 1192, 1117, 1193})
                    if (id != e.control && driver_->Get<CWnd>(id, page) && driver_->Text(id, page).empty())
                        driver_->SetEditText(id, L"1", page);
                const std::vector<std::wstring> boxes = attempt(*page);
                if (absurd) {
                    EXPECT_EQ(boxes, std::vector<std::wstring>{warning});
                    EXPECT_TRUE(driver_->HasFocus(e.control, page));
                } else {
                    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), warning), 0);
                }
                driver_->SetEditText(e.control, L"", page);
                continue;
            }
            const auto judge = [&](CDialog& d) {
                const std::vector<std::wstring> boxes = attempt(d);
                if (absurd) {
                    EXPECT_FALSE(d.HasEnded());
                    EXPECT_EQ(boxes, std::vector<std::wstring>{warning});
                    EXPECT_TRUE(driver_->HasFocus(e.control, &d));
                } else if (e.endsOnOk) {
                    EXPECT_TRUE(d.HasEnded());
                    EXPECT_TRUE(boxes.empty()) << WideToMb(boxes.empty() ? L"" : boxes.front());
                } else {
                    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), warning), 0);
                }
            };
            if (e.command) {
                bool opened = false;
                driver_->OnNextDialog(e.steps.front().templateId, [&](CDialog& d) {
                    opened = true;
                    judge(d);
                    if (!d.HasEnded())
                        driver_->Click(IDCANCEL, &d);
                });
                ChooseCommand(*driver_, Frame(), e.section, e.command);
                EXPECT_TRUE(opened);
                continue;
            }
            ASSERT_TRUE(OpenFrom(page, e.steps, judge));
        }
    }
}

}  // namespace
