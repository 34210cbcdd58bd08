/*
 * Checks that a whole parameter set survives being written to its settings file and read back, and
 * that a refused or broken save leaves the bytes of the old file alone. The tests start from a
 * default set or a custom one, load or save it under a configuration folder that the fixture
 * creates, and then compare whole sets or raw file bytes. Saves that must fail run with scripted
 * answers for the warning boxes, since each failure shows one, and some also run with an injected
 * write fault that lasts until its scope ends.
 */
#include "shell/settings/ParameterSet.h"

#include <gtest/gtest.h>

#include <functional>

#include "DeviceRootFixture.h"
#include "platform/base/IoFaults.h"
#include "platform/base/MessageBox.h"
#include "shell/settings/ParamFile.h"

namespace {

const std::wstring kConfig = L"\\Application Data\\PLProject\\Config";

// The navigation point filter takes its defaults from a call of its own, so a complete default set
// needs both calls.
ParameterSet DefaultParameters() {
    ParameterSet p;
    SetDefaultParameters(p);
    SetDefaultNavPointFilter(p.m_NavStaketoutPointDisplayFilterPar);
    return p;
}

// The values of PublicPar_custom.gbk, member by member.
ParameterSet CustomParameters() {
    // Members not assigned below keep what a default-constructed set gives them, not what
    // SetDefaultParameters would.
    ParameterSet p;
    p.m_PublicPar.GPSCOM = {2, 115200};
    p.m_PublicPar.GPRSCOM = {4, 19200};
    p.m_PublicPar.GPSPar.nMarkAngle = 10;
    p.m_PublicPar.strProjectPath = L"\\Storage Card\\测量项目";
    p.m_PublicPar.CalPar.bGraphAutoCenter = 1;
    p.m_StorePar.strPathSog = L"\\Storage Card\\测量项目\\Data\\道路中线.sog";
    RecordPar& r = p.m_RecordPar;
    r.AntPar = {1.825, 0};
    r.dMaxPDOP = 3.5;
    r.dMaxStandardDeviationOfResiduals = 0.05;
    r.nRecordForm = 1;
    r.nSmoothTimes = 10;
    r.nElementMode = 2;
    r.nElementInterval = 2.5;
    r.nElementUpdateForm = 1;
    r.nRecordCondition = 1;
    r.nNumber = 0;
    r.nAddToCorLibType = 0;
    r.nUseExtProperty = 1;
    r.strName = L"K12+300";
    // The remark contains text shaped like another key. A lookup that matched it there would give
    // the user name as "x", while the tests expect "surveyor".
    r.strRemark = L"路边 [RealtimePar.strNetUser]x";
    RealtimePar& rt = p.m_RealtimePar;
    rt.nRealtimeType = 0;
    rt.nExtSourceType = 1;
    rt.nExtSourceConnectMode = 0;
    rt.strNetIP = L"192.0.2.17";
    rt.nNetPort = 2101;
    rt.bDNS = 1;
    rt.strNetDNS = L"caster.example.org";
    rt.strNetMountpoint = L"RTCM32_GG";
    rt.strNetUser = L"surveyor";
    rt.strNetPassword = L"p@ss;w0rd";
    rt.nCOMPort = 7;
    rt.nCOMBaud = 38400;
    rt.APNPar = {L"uninet", L"apnuser", L"apnpass"};
    rt.bAutoConnect = 0;
    rt.nSendGGAInterval = 5;
    rt.SBASPar = {1, L"120", L"124"};
    ElementFilterPar& ef = p.m_ElementFilterPar;
    // The values are positional, so reordering the members of the struct would silently change
    // which one each value reaches.
    ef = {0, 1, 2, 1, 4, 1, 20, 1, L"P1", 1, L"桥"};
    UnitPar& u = p.m_UnitPar;
    u.strZone = L"-3.3000";
    u.nNEDisplayType = 1;
    u.NMEAOutputPar = {1, {6, 4800}, 0, 0, 1, 1, 0, 0, 1};
    p.m_NavStaketoutPointDisplayFilterPar = {1, 1, 1, 1, 0};
    p.m_SurveillePar.bSendRecordData = 1;
    return p;
}

// Changes the first occurrence only. `from` must occur in the text: otherwise find returns npos
// and replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

class ParameterSetTest : public DeviceRootTest {
protected:
    void SetUp() override {
        DeviceRootTest::SetUp();
        // CreateDirectoryW makes only the last folder of a path, so the parent has to come first.
        ASSERT_TRUE(CreateDirectoryW(L"\\Application Data\\PLProject"));
        ASSERT_TRUE(CreateDirectoryW(kConfig));
    }
    std::wstring FilePath() const { return ParameterFilePath(kConfig); }
};

TEST_F(ParameterSetTest, DefaultsWriteTheFreshFile) {
    EXPECT_EQ(FilePath(), kConfig + L"\\PublicPar");
    ASSERT_TRUE(SaveParameters(DefaultParameters(), kConfig));
    // Comparing raw bytes also pins the order of the keys, the number format and the text
    // encoding.
    EXPECT_EQ(HostBytes(FilePath()), ReadTestData("PublicPar_defaults.gbk"));
}

TEST_F(ParameterSetTest, ProjectFileRoundTrips) {
    const std::string fixture = ReadTestData("PublicPar_custom.gbk");
    PutHostBytes(FilePath(), fixture);
    // Loading over the defaults shows which values really came from the file: a key that was not
    // read leaves its default visible.
    ParameterSet loaded = DefaultParameters();
    ASSERT_TRUE(LoadParameters(loaded, kConfig));

    // The second port's keys are saved but never read back.
    ParameterSet expected = CustomParameters();
    // The file says port 4 at 19200, but the loaded set still has the defaults, 3 and 9600.
    expected.m_PublicPar.GPRSCOM = {3, 9600};
    EXPECT_EQ(loaded, expected);

    // Saving therefore writes 3 and 9600 for the second port, and everything else must match the
    // fixture byte for byte.
    ASSERT_TRUE(SaveParameters(loaded, kConfig));
    EXPECT_EQ(HostBytes(FilePath()),
              Replaced(Replaced(fixture, "GPRSCOM.nCOM]4", "GPRSCOM.nCOM]3"), "GPRSCOM.nBaud]19200",
                       "GPRSCOM.nBaud]9600"));
}

TEST_F(ParameterSetTest, MissingKeysKeepCurrentValues) {
    // Of the three keys, two carry values: the number goes from 0 to 7 and the zone from -3.3000
    // to 5.3000. The port has no digits and stays 2101.
    PutHostBytes(FilePath(), "[RecordPar.nNumber]7\r\n[RealtimePar.nNetPort]\r\n[UnitPar.strZone]5.3000\r\n");
    ParameterSet p = CustomParameters();
    ASSERT_TRUE(LoadParameters(p, kConfig));
    ParameterSet expected = CustomParameters();
    expected.m_RecordPar.nNumber = 7;
    expected.m_UnitPar.strZone = L"5.3000";
    EXPECT_EQ(p, expected);  // the empty port number counts as absent

    // A load from a folder that does not exist reports failure and must not alter the set, not
    // even partly.
    ParameterSet untouched = CustomParameters();
    EXPECT_FALSE(LoadParameters(untouched, L"\\Application Data\\Other\\Config"));
    EXPECT_EQ(untouched, CustomParameters());
}

// Project B cleared the caster login and mountpoint: opening it after project A
// must not carry A's credentials into B.
TEST_F(ParameterSetTest, ClearedTextsDoNotInheritThePreviousProject) {
    ParameterSet projectA = CustomParameters();
    ParameterSet projectB = CustomParameters();
    // An empty text is a value in its own right, unlike an empty number, which counts as absent.
    // The cleared members must therefore be saved in a form that overwrites on loading.
    projectB.m_RealtimePar.strNetUser.clear();
    projectB.m_RealtimePar.strNetPassword.clear();
    projectB.m_RealtimePar.strNetMountpoint.clear();
    projectB.m_RecordPar.strName.clear();
    ASSERT_TRUE(SaveParameters(projectB, kConfig));

    // Starting from A's values makes any leftover show: a skipped empty user name would still read
    // "surveyor".
    ParameterSet current = projectA;
    ASSERT_TRUE(LoadParameters(current, kConfig));
    EXPECT_EQ(current, projectB);
}

TEST_F(ParameterSetTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveParameters(DefaultParameters(), kConfig));
    const std::string before = HostBytes(FilePath());
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        IoFaultInjector faults;
        // Failing at byte 1000 instead of 0 breaks the save partway, so a save that wrote straight
        // over the old file would be caught by the byte comparison below.
        faults.FailAtByte(1000);
        EXPECT_FALSE(SaveParameters(CustomParameters(), kConfig));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
        EXPECT_NE(boxes.Boxes()[0].text.find(L"PublicPar"), std::wstring::npos);
    }
    EXPECT_EQ(HostBytes(FilePath()), before);

    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    // The target folder does not exist here, so the save fails without an injected fault and must
    // still show exactly one box.
    EXPECT_FALSE(SaveParameters(DefaultParameters(), L"\\Application Data\\Gone\\Config"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// A refused save loses nothing: the settings in use go to a copy beside the
// file, which the box names, and every later refusal of the run rewrites that
// copy, so that it holds the latest settings; the file stays as it was. A full
// card takes no copy either: the box says the settings could not be saved.
TEST_F(ParameterSetTest, RefusedSavesKeepTheSettingsBesideTheFile) {
    const std::wstring copy = kConfig + L"\\PublicPar-edited";
    const std::wstring fresh = L"\\Application Data\\Fresh";
    ASSERT_TRUE(CreateDirectoryW(fresh));
    // Gives the bytes that a set produces on its own. The earlier file is deleted first so that
    // nothing in it can influence the result.
    auto savedAlone = [&](const ParameterSet& p) {
        DeleteFileW(fresh + L"\\PublicPar");
        EXPECT_TRUE(SaveParameters(p, fresh));
        return HostBytes(ParameterFilePath(fresh));
    };
    ParameterSet later = CustomParameters();
    // The only difference from the custom set, which lets the bytes of the copy tell which of the
    // two saves wrote it last.
    later.m_RecordPar.AntPar.dHgt = 2.25;
    // Each case pairs a step that makes the file refuse saves with one that lifts the refusal,
    // because the next save of the defaults has to succeed.
    const struct {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> allow;
    } refusals[] = {
        {"read-only file", [&] { SetFileAttributesW(FilePath(), FILE_ATTRIBUTE_READONLY); },
         [&] { SetFileAttributesW(FilePath(), FILE_ATTRIBUTE_NORMAL); }},
        {"changed since it was read",
         [&] {
             ParameterSet read = DefaultParameters();
             ASSERT_TRUE(LoadParameters(read, kConfig));
             // The extra row makes the file differ from what was just loaded, as if another
             // program had written to it.
             PutHostBytes(FilePath(), HostBytes(FilePath()) + "[Other.nKey]1\r\n");
         },
         [&] {
             // The loaded set is thrown away. Reading the file again is what matters, since its
             // present content then counts as known.
             ParameterSet again = DefaultParameters();
             LoadParameters(again, kConfig);
         }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(SaveParameters(DefaultParameters(), kConfig));
        r.refuse();
        // Taken after the refusal is set up, because the second case changes the file itself.
        const std::string before = HostBytes(FilePath());
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK).Answer(IDOK);
        EXPECT_FALSE(SaveParameters(CustomParameters(), kConfig));
        EXPECT_FALSE(SaveParameters(later, kConfig));
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        for (const MessageBoxRecord& box : boxes.Boxes()) {
            EXPECT_EQ(box.caption, L"Warning");
            // rfind with position 0 matches only at the start, so a result of 0 means that the box
            // text begins with this message.
            EXPECT_EQ(box.text.rfind(L"The settings could not be saved:\r\n" + FilePath(), 0), 0u) << box.text;
            EXPECT_NE(box.text.find(L"\r\nThey are kept in\r\n" + copy), std::wstring::npos) << box.text;
        }
        EXPECT_EQ(HostBytes(FilePath()), before);
        EXPECT_EQ(HostBytes(copy), savedAlone(later)) << "the latest settings, in one copy";
        // The second refusal must reuse the first copy and not start a numbered one.
        EXPECT_EQ(GetFileAttributesW(kConfig + L"\\PublicPar-edited2"), INVALID_FILE_ATTRIBUTES);
        r.allow();
    }

    ASSERT_TRUE(SaveParameters(DefaultParameters(), kConfig));
    const std::string before = HostBytes(FilePath());
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    IoFaultInjector faults;
    // With the fault still active at byte 0, the copy beside the file cannot be written either, so
    // the box must give the reason and not claim that anything was kept.
    faults.FailAtByte(0);
    EXPECT_FALSE(SaveParameters(CustomParameters(), kConfig));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind(L"The settings could not be saved:\r\n" + FilePath() + L": write failed: No space left on device", 0), 0u)
        << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[0].text.find(L"kept"), std::wstring::npos);
    EXPECT_EQ(HostBytes(FilePath()), before);
}

}  // namespace
