// A fresh device root per test, the manual platform clock, the program's own
// resources in the chosen language, scripted message boxes, and the
// application started in-process.
#pragma once

#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "receiver/SolutionRecord.h"
#include "shell/settings/RealtimePar.h"
#include "shell/app/AppIds.h"
#include "shell/app/PelagorApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// The manual clock's time at the start of every test: 2025-12-12 00:40 UTC.
inline constexpr int64_t kAppTestEpochMs = 1765500000000;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs (English) or removes (Chinese) the English resource library beside
    // the program and restarts the resource lookup in that language.
    void UseLanguage(LANGID lang);
    // Starts the program as main() does after the single-instance check.
    void Start(CommandLineOptions options = {});
    void Stop();
    CMainFrame& Frame() const;
    // Host path of a device path in the test's root.
    std::string Host(const std::wstring& devicePath) const;
    // Whole text of a device file (bytes as stored).
    std::string ReadDeviceFile(const std::wstring& devicePath) const;
    void WriteDeviceFile(const std::wstring& devicePath, const std::string& bytes) const;

    std::string root_;
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    std::unique_ptr<CPelagorApp> app_;
};

// The program started with a test driver; at the end no dialog came unscripted
// and no scripted answer was left over.
class DrivenAppTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Stops the program and starts it again in `lang` with a fresh driver; the golden pictures' suffix.
    std::string RestartIn(LANGID lang);
    UiTestDriver& D() { return *driver_; }
    std::unique_ptr<UiTestDriver> driver_;
};

// A command as a person reaches it: the section from the status line's main
// menu, then the command from whichever menu of the sub-menu bar holds it (the
// buttons' menus are opened one by one, and closed again, until it shows).
// Throws when no menu holds it or it is greyed there.
void ChooseSection(UiTestDriver& driver, CMainFrame& frame, UINT section);
void ChooseCommand(UiTestDriver& driver, CMainFrame& frame, UINT section, UINT command);

// A 3D fix as the receiver gives it (nine satellites, a date and GPS time), at
// the given latitude, longitude and height.
SolutionRecord ReceivedFix(double lat, double lon, double h);

// The exit code of a quit message waiting in the calling thread's queue (the queue is emptied).
std::optional<int> TakeQuitCode();

// The real-time settings of corrections from a caster on this host at `port`,
// connected at start, with a position uploaded every second.
void UseLocalCaster(RealtimePar& settings, int port);

// Stores one point record in the frame's open data file, as a finished store would.
::testing::AssertionResult StorePointRecord(CMainFrame& frame, const std::wstring& name, double north, double east);

// A content view standing in for one that later parts of the program bring; it
// counts the receiver bytes it is given.
class StandInView : public CView {
public:
    size_t receiverBytes = 0;

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// Stand-ins for the content views that later parts of the program bring,
// registered under their class names (views 62 to 66 stay missing).
void RegisterStandInViews();

// Compares the screen area with tests/data/app/<name>; PELAGOR_UPDATE_GOLDEN=1 writes it.
::testing::AssertionResult MatchesGolden(const std::string& name, const RECT& area);
