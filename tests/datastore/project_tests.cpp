#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "datastore/Project.h"
#include "platform/base/MessageBox.h"
#include "platform/core/Clock.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {
// Records what the project asks of the main frame.
class RecordingHost : public ProjectHost {
public:
    bool NewDataFile(const std::wstring& name) override { return calls.push_back(L"new " + name), dataFileOk; }
    bool OpenDataFile(const std::wstring& name) override { return calls.push_back(L"open " + name), dataFileOk; }
    bool dataFileOk = true;
    void InstallCoordSys(const CoordSysParams& p) override { calls.push_back(L"install " + p.CorSysName); }
    void SaveLastProject(const std::wstring& path) override { calls.push_back(L"last " + path); }
    PropertyTemplate& OptionList() override { return options; }
    void SetOptionListPath(const std::wstring& path) override { calls.push_back(L"options " + path); }
    void SetGraphParPath(const std::wstring& path, bool load) override {
        calls.push_back((load ? L"graph+load " : L"graph ") + path);
    }
    void RefreshMapForProject() override { calls.push_back(L"refresh"); }
    void LoadParameters() override { calls.push_back(L"parameters"); }
    void LoadBackgroundLists(const std::wstring&, const std::wstring&) override { calls.push_back(L"backgrounds"); }
    std::vector<std::wstring> calls;
    PropertyTemplate options;
};

class ProjectTest : public DeviceRootFixture {
protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        PlatformClock::UseManualClock(1292834817000);  // 2010-12-20 08:46:57 UTC
        PlatformClock::UseFixedTimeZone(0);
        CreateDirectoryW(L"\\Storage Card");
    }
    void TearDown() override {
        PlatformClock::UseRealClock();
        PlatformClock::UseHostTimeZone();
        DeviceRootFixture::TearDown();
    }
    ProjectInfo Info(const wchar_t* path) {
        ProjectInfo i;
        i.strFullPathName = path;
        i.nYear = 2010;
        i.nMonth = 12;
        i.nDay = 20;
        i.nHour = 8;
        i.nMinute = 46;
        i.dSecond = 57;
        i.strOperate = L"王工";
        i.strRemark = L"test";
        return i;
    }
    RecordingHost host;
};
}  // namespace

TEST_F(ProjectTest, CreateLaysOutTheFolderAndFiles) {
    CProject project(&host);
    ASSERT_TRUE(project.Create(Info(L"\\Storage Card\\Job1\\Job1.PLP")));
    EXPECT_EQ(project.strName, L"Job1");
    for (auto folder : {L"\\Storage Card\\Job1\\Data", L"\\Storage Card\\Job1\\Backup", L"\\Storage Card\\Job1\\Config"})
        EXPECT_EQ(GetFileAttributesW(folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY) << WideToMb(folder);
    EXPECT_TRUE(Exists(L"\\Storage Card\\Job1\\Job1.par"));
    EXPECT_EQ(ReadBytes(L"\\Storage Card\\Job1\\Job1.PLP"),
              WideToMb(L"[ProjectInfo.strFullPathName]\\Storage Card\\Job1\\Job1.PLP\r\n"
                       L"[ProjectInfo.strCreateDateTime]2010-12-20 8:46:57\r\n"
                       L"[ProjectInfo.strOperate]王工\r\n[ProjectInfo.strRemark]test\r\n"
                       L"[ProjectInfo.strDataFileName]Job1.sog\r\n"));
    EXPECT_EQ(ReadBytes(L"\\Storage Card\\Job1\\Job1.log"),
              "[2010-12-20 08:46:57]:Create Project<\\Storage Card\\Job1\\Job1> Successful\r\n\r\n");
    EXPECT_EQ(host.calls.front(), L"new Job1.sog");
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), L"options \\Storage Card\\Job1\\ConfigPelagorProperty.txt"),
              host.calls.end());
    // The map gets the new project's list files, or the first backgrounds chosen could not be saved.
    EXPECT_EQ(host.calls.back(), L"backgrounds");
    EXPECT_EQ(project.strBackgroundSetFile, L"\\Storage Card\\Job1\\Config\\BackGroundFileConfig.pcg");
    EXPECT_EQ(project.controlLib.m_path, L"\\Storage Card\\Job1\\Data\\Job1.cot");
}

TEST_F(ProjectTest, OpenReadsTheLowerCaseFileAndEmptiesLists) {
    {
        CProject project(&host);
        ASSERT_TRUE(project.Create(Info(L"\\Storage Card\\Job1\\Job1.plp")));
    }
    WriteBytes(L"\\Storage Card\\Job1\\Config\\PropertyConfig.pm", "[PROPERTY   TITLE]Material\r\n[PROPERTY CONTENT]Wood\r\n");
    host.options.AddOption(L"left over from another project");
    host.calls.clear();
    CProject project(&host);
    project.templates.Add(std::make_unique<PropertyTemplate>());
    ASSERT_TRUE(project.Open(L"  \\storage card\\JOB1\\Job1.PLP "));
    EXPECT_EQ(project.info.strOperate, L"王工");
    EXPECT_EQ(project.info.nMinute, 46);
    EXPECT_EQ(project.templates.GetCount(), 1);
    EXPECT_EQ(host.options.GetOptionCount(), 0);
    EXPECT_EQ(host.calls.front(), L"install " + project.coordSysFile.Params().CorSysName);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), L"open Job1.sog"), host.calls.end());
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), L"parameters"), host.calls.end());
}

TEST_F(ProjectTest, FailuresResetAndSay) {
    CProject project(&host);
    EXPECT_FALSE(project.Open(L"\\nowhere\\x.plp"));
    EXPECT_FALSE(project.Create(Info(L"noslash")));
    EXPECT_FALSE(project.WriteLog(L"nothing open"));

    WriteBytes(L"\\Bad\\Bad.plp", "[ProjectInfo.strFullPathName]   \r\n");
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.Open(L"\\Bad\\Bad.plp"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Open Project File Failed!\r\n\\Bad\\Bad.plp");
    EXPECT_TRUE(project.strLogFile.empty());

    // A project whose folder cannot be made is not reported as created.
    WriteBytes(L"\\Blocked", "a file where the folder should be");
    EXPECT_FALSE(project.Create(Info(L"\\Blocked\\Job\\Job.plp")));
    EXPECT_TRUE(project.info.strFullPathName.empty());
}

// A project whose data file cannot be opened or made is not switched to: the
// open project, its coordinate system and its data file stay.
TEST_F(ProjectTest, SwitchWithoutItsDataFileLeavesTheOpenProject) {
    {
        CProject other(&host);
        ASSERT_TRUE(other.Create(Info(L"\\Storage Card\\B\\B.plp")));
    }
    CProject project(&host);
    ASSERT_TRUE(project.Create(Info(L"\\Storage Card\\A\\A.plp")));
    const std::wstring system = project.coordSysFile.Params().CorSysName;
    host.dataFileOk = false;
    host.calls.clear();
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.Open(L"\\Storage Card\\B\\B.plp"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Open Data File B.sog Failed!") << "the words apart";
    EXPECT_FALSE(project.Create(Info(L"\\Storage Card\\C\\C.plp")));
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"install " + system, L"open B.sog", L"install " + system,
                                                      L"new C.sog"}));
    EXPECT_EQ(project.info.strFullPathName, L"\\Storage Card\\A\\A.plp");
    EXPECT_EQ(project.info.strDataFileName, L"A.sog");
    EXPECT_EQ(project.strDataFolder, L"\\Storage Card\\A\\Data");
    EXPECT_TRUE(project.WriteLog(L"still A"));
    EXPECT_NE(ReadBytes(L"\\Storage Card\\A\\A.log").find("still A"), std::string::npos);
}

// A project file is damaged only when it names no project or no data file, or
// ends inside a row whose data file is not there; a byte-order mark, CR line
// ends or a last row without a line end are no damage. Mended, it keeps the data
// file it names when that is there.
TEST_F(ProjectTest, AProjectFileIsReadAsItStandsAndMendedOntoTheDataFileItNames) {
    const std::wstring plp = L"\\Storage Card\\D\\D.plp";
    WriteBytes(L"\\Storage Card\\D\\Data\\Day2.sog", "");
    const std::string keys = "[ProjectInfo.strFullPathName]\\Storage Card\\D\\D.plp\r\n[ProjectInfo.strDataFileName]";
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
    } files[] = {
        {"no last line end", keys + "Day2.sog", true},
        {"a mark", "\xEF\xBB\xBF" + keys + "Day2.sog\r\n", true},
        {"CR line ends", "[ProjectInfo.strFullPathName]\\Storage Card\\D\\D.plp\r[ProjectInfo.strDataFileName]Day2.sog\r",
         true},
        {"cut inside the data file's name", keys + "Day", false},
        {"no data file named", "[ProjectInfo.strFullPathName]\\Storage Card\\D\\D.plp\r\n", false},
    };
    for (const auto& f : files) {
        WriteBytes(plp, f.bytes);
        EXPECT_EQ(CProject::IsWholeProjectFile(plp), f.whole) << f.what;
        CProject read;
        ASSERT_TRUE(read.LoadInfo(plp)) << f.what;
        if (f.whole) {
            EXPECT_EQ(read.info.strDataFileName, L"Day2.sog") << f.what;
        }
    }
    // Damaged (it names no project) while the data file it names is there: Open mends it onto Day2.sog.
    WriteBytes(plp, "[ProjectInfo.strDataFileName]Day2.sog");
    ASSERT_FALSE(CProject::IsWholeProjectFile(plp));
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK).Answer(IDOK);
    CProject project(&host);
    ASSERT_TRUE(project.Open(plp));
    EXPECT_EQ(project.info.strDataFileName, L"Day2.sog");
}

// A project file damaged where its data file's name stood is mended onto the
// data file the project was recording into: of those the name left begins (all
// when none is left), the one written last; never a copy kept beside a file.
TEST_F(ProjectTest, AProjectFileWithoutItsDataFilesNameIsMendedOntoTheFileWrittenLast) {
    const std::wstring plp = L"\\Storage Card\\D\\D.plp";
    const auto now = std::filesystem::file_time_type::clock::now();
    const struct {
        const wchar_t* name;
        int minutesAgo;
    } data[] = {{L"D.sog", 300}, {L"Day1.sog", 200}, {L"Day2.sog", 100}, {L"Day2-edited.sog", 5}, {L"Day2-held3.sog", 4}};
    for (const auto& d : data) {
        const std::wstring path = L"\\Storage Card\\D\\Data\\" + std::wstring(d.name);
        WriteBytes(path, "");
        std::filesystem::last_write_time(Host(path), now - std::chrono::minutes(d.minutesAgo));
    }
    const std::string full = "[ProjectInfo.strFullPathName]\\Storage Card\\D\\D.plp\r\n";
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"no data file named", full},
        {"cut inside the name", full + "[ProjectInfo.strDataFileName]Da"},
        {"a name that is not there", full + "[ProjectInfo.strDataFileName]Gone.sog"},
    };
    for (const auto& f : files) {
        WriteBytes(plp, f.bytes);
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK).Answer(IDOK);
        CProject project(&host);
        ASSERT_TRUE(project.Open(plp)) << f.what;
        EXPECT_EQ(project.info.strDataFileName, L"Day2.sog") << f.what;
    }
}

// A project whose coordinate-system file is missing or not whole still opens, on the
// system in force (the open project's, or at start-up the program-wide current one),
// with a word about the file, which is left as it was.
TEST_F(ProjectTest, ADamagedCoordinateSystemFileKeepsTheSystemInForce) {
    CCoordSysFile current;
    current.Params().CorSysName = L"Current";
    ASSERT_TRUE(current.WriteCurrent());
    {
        CProject b(&host);
        ASSERT_TRUE(b.Create(Info(L"\\Storage Card\\B\\B.plp")));
    }
    const std::wstring bPar = L"\\Storage Card\\B\\B.par";
    const std::string whole = ReadBytes(bPar);
    {
        CProject project(&host);
        ASSERT_TRUE(project.Create(Info(L"\\Storage Card\\A\\A.plp")));
        project.coordSysFile.Params().CorSysName = L"Site A";
        for (const std::string& damaged : {std::string(), whole.substr(0, whole.size() / 2), std::string("\xff\xfe[\0s\0", 6),
                                           std::string("garbage\r\n")}) {
            WriteBytes(bPar, damaged);
            host.calls.clear();
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            ASSERT_TRUE(project.Open(bPar.substr(0, bPar.size() - 4) + L".plp"));
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_NE(boxes.Boxes()[0].text.find(bPar), std::wstring::npos);
            EXPECT_NE(boxes.Boxes()[0].text.find(L"kept"), std::wstring::npos);
            EXPECT_TRUE(project.CoordSysKept());
            EXPECT_EQ(host.calls.front(), L"install Site A");
            EXPECT_EQ(ReadBytes(bPar), damaged);
            project.coordSysFile.Params().CorSysName = L"Site A";
        }
    }
    // At start-up there is no open project: the program-wide current system is kept.
    CProject fresh(&host);
    host.calls.clear();
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    ASSERT_TRUE(fresh.Open(L"\\Storage Card\\B\\B.plp"));
    EXPECT_EQ(host.calls.front(), L"install Current");
    // A whole file is read again as before.
    WriteBytes(bPar, whole);
    ASSERT_TRUE(fresh.Open(L"\\Storage Card\\B\\B.plp"));
    EXPECT_FALSE(fresh.CoordSysKept());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(ProjectTest, TemporariesACrashLeftAreRemovedWhenTheProjectOpens) {
    CProject project(&host);
    ASSERT_TRUE(project.Create(Info(L"\\Storage Card\\A\\A.plp")));
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::wstring left = L"\\Storage Card\\A\\Data\\.A.sog.pelagor-tmp-" + std::to_wstring(dead) + L"-4";
    const std::wstring mine = L"\\Storage Card\\A\\Data\\A.sog.old";
    WriteBytes(left, "a rewrite that never reached its rename");
    WriteBytes(mine, "the surveyor's own copy");
    ASSERT_TRUE(project.Open(L"\\Storage Card\\A\\A.plp"));
    EXPECT_FALSE(Exists(left));
    EXPECT_TRUE(Exists(mine));
}

// A second program on the same project, reaching it through another device
// root nested in this one, is refused while the first has it open.
TEST_F(ProjectTest, ASecondProgramOnTheProjectIsRefused) {
    enum : int { kOpened = 0, kRefused = 1, kOther = 2 };
    auto secondProgram = [this]() {
        const pid_t child = fork();
        if (child == 0) {
            if (!SetDeviceRoot(host_ + "/Storage Card")) _exit(kOther);
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            CProject project(nullptr);
            const bool opened = project.Open(L"\\job1\\JOB1.plp");
            const auto shown = boxes.Boxes();
            if (opened) _exit(shown.empty() ? kOpened : kOther);
            _exit(shown.size() == 1 && shown[0].text.find(L"Another Program") != std::wstring::npos ? kRefused : kOther);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    {
        CProject first(&host);
        ASSERT_TRUE(first.Create(Info(L"\\Storage Card\\Job1\\Job1.plp")));
        EXPECT_EQ(secondProgram(), kRefused);
        // Reopening its own project does not refuse itself.
        ASSERT_TRUE(first.Open(L"\\Storage Card\\Job1\\Job1.plp"));
        EXPECT_EQ(secondProgram(), kRefused);
        ASSERT_TRUE(first.Create(Info(L"\\Storage Card\\Job2\\Job2.plp")));
        EXPECT_EQ(secondProgram(), kOpened) << "switching away lets the project go";
        ASSERT_TRUE(first.Open(L"\\Storage Card\\Job1\\Job1.plp"));
        EXPECT_EQ(secondProgram(), kRefused);
    }
    EXPECT_EQ(secondProgram(), kOpened) << "a closed program holds nothing";
}

TEST(ProjectPath, SplitsFolderAndName) {
    std::wstring folder, name;
    ASSERT_TRUE(CProject::SplitProjectPath(L"\\a\\A.plp", folder, name));
    EXPECT_EQ(folder, L"\\a");
    EXPECT_EQ(name, L"A");
    ASSERT_TRUE(CProject::SplitProjectPath(L"\\a\\.plp", folder, name));
    EXPECT_EQ(name, L".plp");  // four characters are not stripped
    EXPECT_FALSE(CProject::SplitProjectPath(L"a.plp", folder, name));
}
