// The program started on its options page in a fresh device root, and the
// steps that open a dialog from there the way a person does.
#pragma once

#include "AppTestEnv.h"

#include "platform/ui/TestDriver.h"

#include <functional>
#include <string>
#include <vector>

// One step towards a dialog: tap a control (or pick an item of a list) in the
// window open now; the dialog with this template opens.
struct OpenStep {
    int control;
    UINT templateId;
    int comboIndex = -1;
};

// Buttons of the options page.
inline constexpr int kRecordButton = 1073, kGpsButton = 1096, kCoordSysButton = 1075, kUnitsButton = 1076,
                     kColorButton = 1077, kMonitorButton = 1080;

class SetupTest : public AppTest {
protected:
    void SetUp() override;
    // Starts on the options page, with the receiver port on the built-in simulator.
    void StartOnOptions(CommandLineOptions options = {});
    CView* Options() const;
    // Follows the steps from the options page; `inner` runs in the last dialog, which is cancelled
    // afterwards unless `inner` ended it. False when a dialog did not open.
    bool Open(const std::vector<OpenStep>& steps, const std::function<void(CDialog&)>& inner);
    // The same from another window (a page of the program).
    bool OpenFrom(CWnd* root, const std::vector<OpenStep>& steps, const std::function<void(CDialog&)>& inner);
    // Types into an edit or the field of an editable list, as a person does.
    void Enter(int id, const std::wstring& text, CDialog& dialog);
    // The texts of the message boxes raised since the last call.
    std::vector<std::wstring> NewBoxes();

    UiTestDriver* driver_ = nullptr;
    size_t boxesSeen_ = 0;
    std::unique_ptr<UiTestDriver> ownDriver_;
};

// Where the pictures of the screens are kept, below tests/data.
::testing::AssertionResult MatchesSetupGolden(const std::string& name);
