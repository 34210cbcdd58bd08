// A fresh device root per test, the test resource sets, and a language switch
// that goes through the platform's own lookup (the English set from the
// "<module path>.0409.mui" library beside the program).
#pragma once

#include "platform/base/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Takes effect as after a restart of the program.
    void UseLanguage(LANGID lang);
    std::string root_;
};

// Compares a screen area with a golden PNG in tests/data/platform_ui. With
// PELAGOR_UPDATE_GOLDEN=1 in the environment the golden file is written instead
// (to be checked by eye before it is committed).
::testing::AssertionResult MatchesGolden(const std::string& goldenName, const RECT& area);
// Pixel of the screen.
uint32_t ScreenPixel(int x, int y);

// Runs its steps one after another from posted messages, so each step runs in
// whatever loop is running then (a pop-up menu's, a dialog's): the input a step
// queues arrives as a person's does while that loop waits for it.
class Stepper : public CWnd {
public:
    explicit Stepper(std::vector<std::function<void()>> steps);
    // Posts the first step; the loops that run from then on take them all.
    void Start();
    bool Done() const { return next_ >= steps_.size(); }

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
};
