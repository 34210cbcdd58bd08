// A surveyor's day with the real program as a process, headless on a fresh
// device, the built-in receiver simulator walking, driven through --drive as a
// person drives it (taps, keys, typing; every dialog and message box the real
// one): a project with its coordinate system, a point with attributes by the
// store key, the orderly exit; then a restart that finds it all there.
#include "AppTestEnv.h"

#include "datascreens/DataFileNew.h"
#include "datascreens/ProjectDlg.h"
#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "shell/app/AppIds.h"
#include "shell/app/DriveCommand.h"
#include "tests/app/ProgramProcess.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
constexpr UINT kVkStore = VK_F1 + 4;  // the handheld's store key
constexpr UINT kAntennaDialog = 170;
constexpr int kAntennaHeight = 1081;
constexpr int kCoordSysName = 1323;
constexpr UINT kCollectFinish = 551;
// A point on the title bar of a content dialog: a tap there closes an open drop-down list.
constexpr const char* kDialogTitle = "tap 300 153";

std::string Utf8(const std::wstring& text) { return EscapeDriveText(text); }
std::string Id(int id) { return std::to_string(id); }

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SurveyorDayTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        device_ = root_ + "/device";
        std::filesystem::create_directories(device_);
    }
    void Launch(const std::string& name)
    {
        program_.reset();
        program_ = std::make_unique<DrivenProgram>(device_, root_ + "/" + name + ".err",
                                                   std::vector<std::string>{"--sim-path", "walking"});
        ASSERT_TRUE(program_->Started());
    }
    DrivenProgram& P() { return *program_; }
    // Runs each command; the first that is not answered "ok" fails the test.
    ::testing::AssertionResult Run(const std::vector<std::string>& commands)
    {
        for (const std::string& c : commands)
            if (auto r = P().Ok(c); !r)
                return r << "in front: " << P().Ask("top", 10) << " " << P().Ask("box", 10);
        return ::testing::AssertionSuccess();
    }
    std::string Answer(const std::string& command)
    {
        std::string payload;
        EXPECT_TRUE(P().Ok(command, &payload));
        return payload;
    }
    // A section of the status line's main menu, then a command of the sub-menu bar's button.
    std::vector<std::string> Menu(UINT section, int subButton, UINT command)
    {
        return {"menu " + Id(section), "click " + Id(IDC_TOP_MENU), "menu " + Id(command), "click " + Id(subButton)};
    }
    // The receiver has a fix: satellites are counted in the status line.
    ::testing::AssertionResult WaitForFix() { return Run({"wait-top 60 frame", "wait-text 120 " + Id(IDC_TOP_SATS) + " 1"}); }
    // A point by the store key: the record dialog collects, the new element gets its
    // name and property, the antenna height is confirmed.
    ::testing::AssertionResult StorePoint(const std::string& name, const std::string& property, const std::string& antenna)
    {
        using Rec = CDataFileRecordCorDlg;
        using Create = CDataFileRecordCreateDlg;
        return Run({"key " + Id(kVkStore), "wait-top 60 dialog " + Id(Rec::kTemplate),
                    "wait-text 120 " + Id(Rec::kState) + " " + Utf8(LoadStringW(kCollectFinish)), "click " + Id(IDOK),
                    "wait-top 60 dialog " + Id(Create::kTemplate), "listrow " + Id(Create::kFormList) + " 0",
                    "settext " + Id(Create::kName) + " " + name, "settext " + Id(Create::kProperty) + " " + property,
                    kDialogTitle, "click " + Id(IDOK), "wait-top 60 dialog " + Id(kAntennaDialog),
                    "settext " + Id(kAntennaHeight) + " " + antenna, "click " + Id(IDOK), "wait-top 60 frame"});
    }
    // The main menu's exit, confirmed; the program then ends in order.
    ::testing::AssertionResult Exit()
    {
        if (auto r = Run({"menu " + Id(ID_MAIN_EXIT), "click " + Id(IDC_TOP_MENU), "wait-top 60 box"}); !r)
            return r;
        const std::string box = Answer("box");
        if (box.find(Utf8(LoadStringW(IDS_CONFIRM_EXIT))) == std::string::npos)
            return ::testing::AssertionFailure() << "not the exit question: " << box;
        if (auto r = P().Ok("click " + Id(IDOK)); !r)
            return r;
        const int code = P().WaitForExit(120);
        if (code != kExitCode)
            return ::testing::AssertionFailure() << "exit code " << code << "\n" << P().Errors();
        return ::testing::AssertionSuccess();
    }
    std::string Job(const std::string& file) const { return device_ + "/Application Data/Job1/" + file; }

    std::string device_;
    std::unique_ptr<DrivenProgram> program_;
};

}  // namespace

TEST_F(SurveyorDayTest, OneDayOfTheProgramThenARestartFindsItAllThere)
{
    Launch("day");
    // A fresh device: the receiver port's restart note stands in front of everything.
    ASSERT_TRUE(Run({"wait-top 60 box"}));
    EXPECT_NE(Answer("box").find(Utf8(LoadStringW(IDS_EXPANSION_UART))), std::string::npos);
    ASSERT_TRUE(Run({"click " + Id(IDOK)}));
    ASSERT_TRUE(WaitForFix());

    // Morning: a project and its coordinate system.
    ASSERT_TRUE(Run(Menu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_NEW_PROJECT)));
    ASSERT_TRUE(Run({"wait-top 60 dialog " + Id(CDataFileProjectDlg::kTemplate),
                     "settext " + Id(CDataFileProjectDlg::kProject) + " Job1",
                     "settext " + Id(CDataFileProjectDlg::kOperator) + " Li",
                     "settext " + Id(CDataFileProjectDlg::kRemark) + " Day one", "click " + Id(IDOK),
                     "wait-top 60 dialog " + Id(CConfigCorSysDlg::kTemplate),
                     "settext " + Id(kCoordSysName) + " Site117", kDialogTitle, "click " + Id(IDOK), "wait-top 60 frame"}));
    EXPECT_NE(ReadHost(Job("Job1.par")).find("[CorSysName]Site117"), std::string::npos);
    EXPECT_EQ(Answer("text " + Id(CDataFileNew::kCurrentFile)), Utf8(L"\\Application Data\\Job1\\Data\\Job1.sog"));

    // The first point, with its property, by the store key.
    ASSERT_TRUE(WaitForFix());
    ASSERT_TRUE(StorePoint("P1", "Oak tree", "1.750"));
    const std::string sog = ReadHost(Job("Data/Job1.sog"));
    EXPECT_EQ(sog.rfind("1,[POINT],0,P1,", 0), 0u) << sog;
    EXPECT_NE(sog.find(",1.750,Oak tree,"), std::string::npos) << sog;

    ASSERT_TRUE(Exit());

    // The next morning: the same project, its data file and its point.
    Launch("restart");
    ASSERT_TRUE(WaitForFix());
    ASSERT_TRUE(Run(Menu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_DATA_FILE)));
    EXPECT_EQ(Answer("text " + Id(CDataFileNew::kCurrentFile)), Utf8(L"\\Application Data\\Job1\\Data\\Job1.sog"));
    EXPECT_EQ(ReadHost(Job("Data/Job1.sog")), sog);
    ASSERT_TRUE(Exit());
}
