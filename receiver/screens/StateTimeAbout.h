// The time page (view 47): the solution's date and time in UTC and local time,
// with "Set" for the zone; and the About page (view 48): version, build date,
// the receiver's and the handheld's identifiers.
#pragma once

#include "platform/ui/View.h"
#include "shell/controls/ColorLabel.h"
#include "shell/controls/ImageButton.h"

#include <array>
#include <string>

class CStateUTCTime : public CFormView {
public:
    static constexpr UINT kTemplate = 114;
    CStateUTCTime() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(DC* dc) override;

private:
    std::array<CColorLabel, 4> m_labels;
    std::array<std::wstring, 4> m_texts;
    CImageButton m_set;
};

class CStateAbout : public CFormView {
public:
    static constexpr UINT kTemplate = 116;
    CStateAbout() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void Refresh();
    std::array<std::wstring, 5> m_texts;
};
