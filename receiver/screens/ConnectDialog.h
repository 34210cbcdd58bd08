// The connect dialog: brings the correction link up in four stages (network,
// modem connection, caster login, user check), each with its image, and shows
// the received data on a progress bar, the module's signal and every RTCM 2
// message type. In module mode it drives the module with a command queue.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Static.h"
#include "receiver/link/LinkCommandRunner.h"
#include "receiver/link/LinkStatusTable.h"
#include "receiver/link/Rtcm2Decoder.h"
#include "receiver/screens/LinkText.h"

#include <array>
#include <deque>
#include <optional>
#include <string>

class CConfigRealtimeConfigExtSourceConnectDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 317;
    static constexpr UINT kTimerId = 1002;
    enum StageImage : UINT { kWaiting = 322, kDone = 323, kFailed = 324, kInProgress = 328 };
    static constexpr UINT kNoSignalImage = 338;  // 339 to 345: one to seven bars
    explicit CConfigRealtimeConfigExtSourceConnectDlg(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    void OnCancel() override;

    // What the screen shows, for the program's tests and the status line alike.
    UINT StageShown(int stage) const { return m_stages[static_cast<size_t>(stage - 1)]; }
    UINT SignalShown() const { return m_signal; }
    bool Running() const { return m_running; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(uintptr_t id) override;
    void OnDestroy() override;

private:
    void ClearDisplay();
    void ShowStage(int stage, bool failed);
    void ShowStages(UINT s1, UINT s2, UINT s3, UINT s4);
    void SetStageImage(int stage, UINT image);
    void ShowSignal(UINT image);
    void SetStatus(const std::wstring& text);
    void Start();
    void Register();
    void NextStep();
    void SendStep();
    void Fail(int stage);
    void Receive(const uint8_t* bytes, size_t count);
    void HandleLine(const std::wstring& line);
    bool ParseSignalReply(const std::wstring& line);
    bool CheckConfiguration(const std::wstring& line);
    void OpenSettings();

    std::array<CStatic, 4> m_stageStatics;
    CStatic m_signalStatic;
    CProgressCtrl m_progress;
    CEdit m_status;
    std::array<UINT, 4> m_stages{kWaiting, kWaiting, kWaiting, kWaiting};
    UINT m_signal = kNoSignalImage;
    CRtcm2Decoder m_rtcm;
    CLinkLines m_lines{4096};
    CLinkStatusTable m_table;
    std::deque<LinkCommandStep> m_queue;
    std::optional<LinkCommandStep> m_current;
    long m_received = 0;
    bool m_running = false;
    int m_noSim = 0;
};
