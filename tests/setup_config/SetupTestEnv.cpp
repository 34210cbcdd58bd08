/*
 * Reaches a nested dialog by arming a handler for it before the tap that opens it; the handler
 * carries on with the next step while its dialog is still up. The two open methods share that
 * recursion and differ just in the window the first step taps. StartOnOptions has to come before
 * them, as it shows the page they start from and marks the message boxes already raised, a mark
 * NewBoxes then moves forward.
 */
#include "SetupTestEnv.h"

#include "platform/core/MessageQueue.h"
#include "platform/ui/ComboBox.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"

#include <stdexcept>

void SetupTest::SetUp()
{
    AppTest::SetUp();
    ownDriver_ = std::make_unique<UiTestDriver>();
    driver_ = ownDriver_.get();
}

void SetupTest::StartOnOptions(CommandLineOptions options)
{
    options.view = 51;
    Start(std::move(options));
    PumpUntilIdle();
    boxesSeen_ = driver_->Boxes().Boxes().size();
}

CView* SetupTest::Options() const { return Frame().MasterFrame()->FindView(51); }

namespace {
bool Follow(UiTestDriver& driver, CWnd* root, const std::vector<OpenStep>& steps, size_t i,
            const std::function<void(CDialog&)>& inner)
{
    const OpenStep step = steps[i];
    bool opened = false;
    driver.OnNextDialog(step.templateId, [&, i](CDialog& dialog) {
        opened = true;
        driver.Pump();
        // The open dialog becomes the root for the next step, so a failure deeper down overwrites
        // the true set above and reaches the caller.
        if (i + 1 < steps.size())
            opened = Follow(driver, &dialog, steps, i + 1, inner);
        else
            inner(dialog);
        // The inner code may have ended the dialog with OK, and that result must stand.
        if (!dialog.HasEnded())
            dialog.EndDialog(IDCANCEL);
    });
    if (step.comboIndex < 0)
        driver.Click(step.control, root);
    else
        driver.SelectCombo(step.control, step.comboIndex, root);
    driver.Pump();
    return opened;
}
}  // namespace

bool SetupTest::Open(const std::vector<OpenStep>& steps, const std::function<void(CDialog&)>& inner)
{
    return Follow(*driver_, Options(), steps, 0, inner);
}

bool SetupTest::OpenFrom(CWnd* root, const std::vector<OpenStep>& steps, const std::function<void(CDialog&)>& inner)
{
    return Follow(*driver_, root, steps, 0, inner);
}

void SetupTest::Enter(int id, const std::wstring& text, CDialog& dialog)
{
    driver_->SetEditText(id, text, &dialog);
    // A tap in an editable list's field only places the caret: no list is left open.
    if (auto* combo = driver_->Get<CComboBox>(id, &dialog); combo && combo->GetDroppedState())
        throw std::runtime_error("the list of " + std::to_string(id) + " opened while its text was typed");
}

std::vector<std::wstring> SetupTest::NewBoxes()
{
    const std::vector<MessageBoxRecord> all = driver_->Boxes().Boxes();
    std::vector<std::wstring> texts;
    for (size_t i = boxesSeen_; i < all.size(); ++i)
        texts.push_back(all[i].text);
    // Moving the mark makes an immediate second call return an empty list.
    boxesSeen_ = all.size();
    return texts;
}

::testing::AssertionResult MatchesSetupGolden(const std::string& name)
{
    return MatchesGolden("../setup_config/" + name, RECT{0, 0, 480, 640});
}
