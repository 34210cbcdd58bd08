// A start with the default settings (corrections from the receiver's network
// module, connected by itself) on a handheld whose module port cannot open,
// the receiver on a pty that never answers. A person leaves each warning up
// for a while before tapping OK; the receiver must still get each command of
// the start-up, differential-source, baud-search and watchdog sequences
// exactly as often as they are due, and never two warnings on the screen.
#include "tests/app/AppTestEnv.h"
#include "tests/receiver/PtyPair.h"
#include "tests/PumpUntil.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/MessageBoxWindow.h"
#include "shell/app/MainFrame.h"

#include <fcntl.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

class CommandStormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_FALSE(receiver_.Path().empty());
        fcntl(receiver_.Master(), F_SETFL, fcntl(receiver_.Master(), F_GETFL) | O_NONBLOCK);
        boxes_->Answer(IDOK);  // the expansion port's restart note
        CommandLineOptions options;
        options.comPorts[1] = receiver_.Path();  // the module port (COM3) stays unmapped
        Start(options);
        // From here on every box shows on the screen and waits for a tap.
        boxes_.reset();
        InstallMessageBoxWindows();
        driver_ = std::make_unique<UiTestDriver>(UiTestDriver::ShowMessageBoxes);
    }
    void TearDown() override
    {
        driver_.reset();
        SetMessageBoxPresenter(nullptr);
        AppTest::TearDown();
    }
    // Everything the receiver got so far.
    void Listen()
    {
        char buffer[512];
        ssize_t n;
        while (receiver_.Master() >= 0 && (n = read(receiver_.Master(), buffer, sizeof buffer)) > 0)
            heard_.append(buffer, static_cast<size_t>(n));
    }
    std::map<std::string, int> Commands() const
    {
        std::map<std::string, int> count;
        size_t start = 0;
        for (size_t end; (end = heard_.find("\r\n", start)) != std::string::npos; start = end + 2)
            ++count[heard_.substr(start, end - start)];
        return count;
    }
    void Second()
    {
        elapsed_ += 1000;  // counted first: a box may come up inside the step
        AdvanceClock(1000);
        Listen();
    }
    // Runs the program for `runMs`; every box that comes up is read, left up
    // for `secondsUp` seconds of program time (`whileUp` runs at its start)
    // and answered with OK.
    void RunWithPerson(uint64_t runMs, int secondsUp, const std::function<void()>& whileUp = [] {})
    {
        std::function<void(CDialog&)> readThenOk = [&](CDialog& box) {
            ++depth_;
            deepest_ = std::max(deepest_, depth_);
            if (auto* shown = dynamic_cast<CMessageBoxDialog*>(&box))
                warnings_.push_back(shown->Text());
            driver_->OnNextDialog(0, readThenOk);
            whileUp();
            // A pile of boxes is answered at once: the test has seen enough of it.
            for (int s = 0; s < secondsUp && elapsed_ < runMs && depth_ < 4; ++s)
                Second();
            driver_->Click(IDOK, &box);
            --depth_;
        };
        driver_->OnNextDialog(0, readThenOk);
        while (elapsed_ < runMs)
            Second();
        PumpUntilIdle();
    }
    void ExpectEveryCommandAsOftenAsDue()
    {
        EXPECT_EQ(deepest_, 1) << "warnings stacked on each other";
        // The module port is the one trouble: said once.
        EXPECT_EQ(warnings_, std::vector<std::wstring>{LoadStringW(194)});
        EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
        // In 100 s: the start-up sequence and the differential source once
        // each; the baud search twice (from the 32nd and the 74th silent
        // second), each ending in "$JOFF" and "$JSAVE"; the watchdog's 30th,
        // 60th and 90th second asking again for what stays away.
        const std::map<std::string, int> expected{
            {"$JOFF", 1 + 2},
            {"$JDIFF,NONE", 2},
            {"$JDIFF,OTHER", 2},
            {"$JWAASPRN,,,AUTO", 2},
            {"$JMASK,5", 1},
            {"$JBAUD,9600,OTHER", 2},
            {"$JBIN,1,2", 1 + 3},
            {"$JBIN,2,1", 1 + 3},
            {"$JBIN,99,.2", 1 + 3},
            {"$JBIN,95,1", 1 + 3},
            {"$JBIN,96,1", 1 + 3},
            {"$JBIN,94,1", 3},
            {"$JI", 3},
            {"$JBAUD,57600", 4 + 4},
            {"$JSAVE", 1 + 1 + 2},
        };
        // The commands go out through the port's writer thread: what is due may still be on its way.
        ReadUntil(receiver_.Master(), heard_, [&](const std::string&) { return Commands() == expected; });
        EXPECT_EQ(Commands(), expected);
        // The start-up sequence in its order, before anything else.
        EXPECT_EQ(heard_.substr(0, heard_.find("$JSAVE\r\n") + 8),
                  "$JOFF\r\n$JDIFF,NONE\r\n$JDIFF,OTHER\r\n$JWAASPRN,,,AUTO\r\n$JMASK,5\r\n$JBAUD,9600,OTHER\r\n"
                  "$JBIN,1,2\r\n$JBIN,2,1\r\n$JBIN,99,.2\r\n$JBIN,95,1\r\n$JBIN,96,1\r\n$JSAVE\r\n");
    }

    PtyPair receiver_;
    std::unique_ptr<UiTestDriver> driver_;
    std::string heard_;
    uint64_t elapsed_ = 0;
    int depth_ = 0, deepest_ = 0;
    std::vector<std::wstring> warnings_;
};

// 100 s: past the watchdog's third round and the baud search's second, before the next of either.
constexpr uint64_t kRunMs = 100000;

TEST_F(CommandStormTest, QuickAnswerEveryCommandAsOftenAsDue)
{
    RunWithPerson(kRunMs, 2);
    ExpectEveryCommandAsOftenAsDue();
}

TEST_F(CommandStormTest, WarningLeftUpPastTheDifferentialSourceSecondStillOneOfEach)
{
    // Up from the 3rd second to the 48th: the start-up and the differential
    // source wait for it and then go out once.
    RunWithPerson(kRunMs, 45);
    ExpectEveryCommandAsOftenAsDue();
}

TEST_F(CommandStormTest, LostReceiverLineIsToldOnlyOnceTheWarningUpIsAnswered)
{
    bool lost = false;
    RunWithPerson(20000, 8, [&] {
        if (lost)
            return;
        // The cable is pulled while the module's warning is up.
        lost = true;
        receiver_.HangUp();
        EXPECT_TRUE(PumpUntil([&] { return !Frame().m_gpsPort.IsOpen(); })) << "the hang-up went unnoticed";
    });
    EXPECT_EQ(deepest_, 1) << "warnings stacked on each other";
    EXPECT_EQ(warnings_, (std::vector<std::wstring>{LoadStringW(194), LoadStringW(193)}));
}

}  // namespace
