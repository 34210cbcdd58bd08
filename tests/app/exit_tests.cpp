// The status line's Exit: the question, then the orderly steps in their order,
// the quit message with exit code 18; Cancel leaves everything running.
#include "AppTestEnv.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "receiver/SerialPortMap.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {
class RecordingFrame : public CMainFrame {
public:
    std::vector<std::string> steps;
    void CloseGpsPort() override
    {
        steps.push_back("gps port");
        CMainFrame::CloseGpsPort();
    }
    void CloseLink() override
    {
        steps.push_back("link");
        CMainFrame::CloseLink();
    }
    void CloseNmeaPort() override
    {
        steps.push_back("nmea port");
        CMainFrame::CloseNmeaPort();
    }
    void RemoveKeyboardHook() override
    {
        steps.push_back("keyboard hook");
        CMainFrame::RemoveKeyboardHook();
    }
};

class ExitTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        frame_ = std::make_unique<RecordingFrame>();
        ASSERT_TRUE(frame_->Create(nullptr, L"Pelagor", WS_VISIBLE, RECT{0, 50, 480, 588}, nullptr, nullptr));
        frame_->InitialUpdateFrame();
        // Both ports on ptys, as the running program has them.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(openpty(&master_[i], &slave_[i], name_[i], nullptr, nullptr), 0);
            SerialPortMap::Set(7 + i, name_[i]);
        }
        ASSERT_TRUE(frame_->m_gpsPort.Open(7, 57600));
        ASSERT_TRUE(frame_->m_nmeaPort.Open(8, 9600));
        // The frame listens to the keys from its making on.
        ASSERT_NE(frame_->m_keyboardHook, HHOOK{0});
        PumpUntilIdle();
    }
    void TearDown() override
    {
        if (frame_ && frame_->GetSafeHwnd())
            frame_->DestroyWindow();
        frame_.reset();
        for (int i = 0; i < 2; ++i) {
            close(master_[i]);
            close(slave_[i]);
        }
        AppTest::TearDown();
    }
    // Exit from the status line's main menu.
    void ChooseExit() { frame_->SendMessage(WM_COMMAND, ID_MAIN_EXIT, 0); }

    std::unique_ptr<RecordingFrame> frame_;
    int master_[2] = {-1, -1}, slave_[2] = {-1, -1};
    char name_[2][128]{};
};
}  // namespace

TEST_F(ExitTest, OkClosesEverythingInOrderThenQuitsWith18)
{
    // The receiver port's start, as the first tick runs it, brings up the position server.
    frame_->m_params.m_PublicPar.GPSCOM.nCOM = 7;
    ASSERT_TRUE(frame_->Live().StartGpsPort());
    ASSERT_TRUE(frame_->PositionServer().bListening);
    boxes_->Answer(IDOK);
    const DWORD before = GetTickCount();
    ChooseExit();
    const MessageBoxRecord box = boxes_->Boxes().back();
    EXPECT_EQ(box.text, L"确定要退出吗？");
    EXPECT_EQ(box.caption, L"提示");
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(frame_->steps, (std::vector<std::string>{"gps port", "link", "nmea port", "keyboard hook"}));
    EXPECT_FALSE(frame_->m_gpsPort.IsOpen());
    EXPECT_FALSE(frame_->m_nmeaPort.IsOpen());
    EXPECT_EQ(frame_->m_keyboardHook, HHOOK{0});
    EXPECT_FALSE(frame_->PositionServer().bListening);
    EXPECT_GE(GetTickCount() - before, 100u) << "the pause before the quit message";
    EXPECT_EQ(TakeQuitCode(), std::optional<int>(18));
}

TEST_F(ExitTest, CancelLeavesEveryPortOpen)
{
    boxes_->Answer(IDCANCEL);
    ChooseExit();
    EXPECT_TRUE(frame_->steps.empty());
    EXPECT_TRUE(frame_->m_gpsPort.IsOpen());
    EXPECT_TRUE(frame_->m_nmeaPort.IsOpen());
    EXPECT_NE(frame_->m_keyboardHook, HHOOK{0});
    EXPECT_EQ(TakeQuitCode(), std::nullopt);
}
