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
#include "shell/helpers/NumberEntry.h"

#include <algorithm>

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
        {"antenna height", {{kRecordButton, 165}, {1098, 170}}, 1081, kBadAntenna, {}},
    };
    const ParameterSet params = Frame().m_params;
    const CoordSysParams coordSys = Frame().m_coordSys;
    const std::string paramFile = ReadDeviceFile(ParameterFilePath(Frame().m_project.strConfigFolder));
    // The case first reported in every form; the others in two forms each.
    const std::vector<std::wstring> all{L"1e999", L"-1e999", L"NaN", L"inf", L"-Infinity", L" 2e400m"};
    for (const Field& f : fields) {
        const bool first = &f == &fields.front();
        for (const std::wstring& text : first ? all : std::vector<std::wstring>{L"1e999", L"nan"}) {
            SCOPED_TRACE(std::string(f.what) + " " + WideToMb(text));
            ASSERT_TRUE(Open(f.steps, [&](CDialog& d) {
                if (f.prepare)
                    f.prepare(*driver_, d);
                NewBoxes();
                Enter(f.control, text, d);
                driver_->Boxes().Answer(IDOK);
                driver_->Click(IDOK, &d);
                EXPECT_FALSE(d.HasEnded());
                EXPECT_EQ(NewBoxes(), std::vector<std::wstring>{LoadStringW(f.message)});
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
