// The real-time correction page (view 44): the correction link's terminal.
// Opens and closes the link, lists every received line and the RTCM 2 message
// types passing through it, sends typed or preset commands, and runs the
// network module's "Signal", "Status" and "Test" sequences.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/View.h"
#include "receiver/link/LinkCommandRunner.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "receiver/screens/LinkText.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CStateRealTimeDif : public CFormView {
public:
    static constexpr UINT kTemplate = 111;
    static constexpr UINT kTimerId = 1002;
    // Text kept without a line end before it is listed as a line.
    static constexpr size_t kMaxPendingText = 200;
    CStateRealTimeDif() : CFormView(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(uintptr_t id) override;
    void OnDestroy() override;

private:
    void Register();
    void FillLinkCombo();
    void ShowSequenceButtons();
    void ShowOpenState();
    void OpenOrClose();
    void SendCommand();
    void SaveLines();
    void Receive(const uint8_t* bytes, size_t count);
    void HandleLine(const std::wstring& line);
    void AddMessage(const std::wstring& text);
    void StartSequence(std::vector<LinkCommandStep> steps, const std::wstring& finished);
    void NextStep();
    void SendStep();

    CListBox m_lines, m_messages;
    CComboBox m_presets, m_link;
    CButton m_send, m_open, m_signal, m_status, m_test;
    CRtcm2Decoder m_rtcm;
    CLinkLines m_pending{kMaxPendingText};
    long m_bytes = 0;
    int m_display = 1;
    int m_linkIndex = 0;
    std::wstring m_countText, m_command;
    bool m_active = false;
    std::optional<LinkCommandStep> m_current;
    std::deque<LinkCommandStep> m_queue;
    std::wstring m_finished;
};
