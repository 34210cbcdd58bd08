/*
 * Gives each test a private file root, a clock that does not run by itself and a blank screen, and
 * undoes this afterwards. It also compares screen areas with stored pictures and runs test steps
 * from posted messages. The screen, clock and resource language are shared by the whole process,
 * so SetUp has to set them again for each test.
 */
#include "UiTestEnv.h"

#include "platform/ui/TestDriver.h"
#include "platform/base/DeviceFs.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/Png.h"
#include "platform/core/Window.h"
#include "platform/ui/Screen.h"

#include <cstdlib>
#include <filesystem>

const PelagorResourceTableData* PlatformUiTestChineseTable();

void UiTest::SetUp()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/pelagor_ui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_TRUE(SetDeviceRoot(root_));
    PlatformClock::UseManualClock(1765500000000);  // 2025-12-12
    PlatformClock::UseFixedTimeZone(480);
    RegisterResourceSet(*PlatformUiTestChineseTable());
    UseLanguage(LANG_ID_CHINESE);
    ScreenSurface()->Fill(0);
}

void UiTest::TearDown()
{
    // Messages still queued run while their windows exist; the second pump handles what destroying
    // them queued.
    PumpUntilIdle();
    for (HWND h : TopLevelWindows())
        ::DestroyWindow(h);
    PumpUntilIdle();
    PlatformClock::UseRealClock();
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, so it does not fail the test.
    std::filesystem::remove_all(root_, ec);
}

void UiTest::UseLanguage(LANGID lang)
{
    // An empty string means success. A failed ASSERT leaves only this function, so the caller runs
    // on with the test marked as failed.
    ASSERT_EQ(UseResourceLanguageForTest(lang, PLATFORM_UI_TEST_MUI), "");
}

uint32_t ScreenPixel(int x, int y) { return ScreenSurface()->At(x, y); }

::testing::AssertionResult MatchesGolden(const std::string& name, const RECT& area)
{
    const std::string path = std::string(PELAGOR_TEST_DATA) + "/platform_ui/" + name;
    const char* update = std::getenv("PELAGOR_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        if (!WritePng(*ScreenSurface(), path, &area))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "written";
    }
    Surface golden;
    if (!ReadPng(path, golden))
        return ::testing::AssertionFailure() << "missing golden picture " << path;
    // Right and bottom are exclusive: top 143 and bottom 587 give 444 rows. The size check below
    // keeps the loop inside the golden picture.
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (golden.Width() != w || golden.Height() != h)
        return ::testing::AssertionFailure() << "golden size " << golden.Width() << "x" << golden.Height()
                                             << ", screen area " << w << "x" << h;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (golden.At(x, y) != ScreenSurface()->At(area.left + x, area.top + y)) {
                // True only for the first mismatch in row order; its coordinates count from the
                // area's corner, not the screen's.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    if (differing) {
        const std::string actual = "/tmp/" + name + ".actual.png";
        WritePng(*ScreenSurface(), actual, &area);
        return ::testing::AssertionFailure() << differing << " pixels differ from " << path << ", first at (" << firstX
                                             << ", " << firstY << "); the screen is in " << actual;
    }
    return ::testing::AssertionSuccess();
}

Stepper::Stepper(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}

void Stepper::Start()
{
    // The window exists only to receive messages and is never shown.
    if (!GetSafeHwnd())
        CreateEx(0, L"Stepper", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    PostMessage(WM_APP);
}

bool Stepper::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result)
{
    if (msg != WM_APP)
        return false;
    result = 0;
    // The index moves on before the step runs, so Done is already true inside the last step. With
    // two steps, Start posts the first message, step 0 leads to the second, and step 1 posts none.
    if (next_ < steps_.size()) {
        // Posted after the step ran: it comes after whatever the step queued.
        steps_[next_++]();
        if (next_ < steps_.size())
            PostMessage(WM_APP);
    }
    return true;
}
