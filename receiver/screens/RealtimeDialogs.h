// The real-time correction settings: the setting dialog (correction type), the
// external-source dialog (caster, module or serial port), the access-point and
// SBAS dialogs, and the status dialog that runs the module's command queues
// and fetches a caster's mount points.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "receiver/link/ClientSocket.h"
#include "receiver/link/LinkCommandRunner.h"
#include "shell/settings/RealtimePar.h"

#include <memory>
#include <string>
#include <vector>

// Places a correction dialog where all of them stand.
void PlaceCorrectionDialog(CWnd& dialog);

class CConfigRealtimeConfigDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 172;
    CConfigRealtimeConfigDlg(const RealtimePar& record, CWnd* parent = nullptr)
        : CDialog(kTemplate, parent), m_record(record) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    RealtimePar m_record;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void DoDataExchange(CDataExchange* dx) override;

private:
    void EnableByType();
    void Set();
    CComboBox m_type;
    CButton m_auto;
};

// The setting dialog on the main frame's record; on OK the record is taken
// back, saved, and the receiver's differential source applied.
bool RunRealtimeSettings(CWnd* owner);

class CConfigRealtimeConfigExtsourceAdvanceDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 175;
    CConfigRealtimeConfigExtsourceAdvanceDlg(const AccessPointPar& apn, CWnd* parent = nullptr)
        : CDialog(kTemplate, parent), m_apn(apn) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    AccessPointPar m_apn;
};

class CConfigRealtimeConfigSBASDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 208;
    CConfigRealtimeConfigSBASDlg(const SbasSatellitePar& sbas, CWnd* parent = nullptr)
        : CDialog(kTemplate, parent), m_sbas(sbas) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    SbasSatellitePar m_sbas;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CListCtrl m_list;
    CComboBox m_mode;
};

class CConfigRealtimeConfigExtSourceDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 173;
    CConfigRealtimeConfigExtSourceDlg(const RealtimePar& record, CWnd* parent = nullptr)
        : CDialog(kTemplate, parent), m_record(record) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    RealtimePar m_record;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void FillControls();
    void EnableByConnection();
    void FillAddressList();
    // The controls into a record; false (with a message) when a field is refused.
    bool TakeControls(RealtimePar& out, bool whole);
    void Get();
    void Read();
    void FillMountPoints(const std::vector<std::wstring>& entries);
    CComboBox m_type, m_connection, m_address, m_mountPoint, m_com, m_baud, m_interval;
    CButton m_dns;
};

// Runs one job of module commands (or a caster's source-table fetch) and shows
// each step in its list and on its progress bar.
class CConfigRealtimeConfigStateDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 178;
    static constexpr UINT kTimerId = 1001;
    enum class Job { kGetMountPoints, kReadModule, kSetModule };
    CConfigRealtimeConfigStateDlg(Job job, const RealtimePar& record, CWnd* parent = nullptr);
    ~CConfigRealtimeConfigStateDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const CLinkCommandRunner& Runner() const { return *m_runner; }
    RealtimePar m_record;

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(uintptr_t id) override;
    void OnDestroy() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    class Transport;
    void ShowProgress();
    void End();
    Job m_job;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<CLinkCommandRunner> m_runner;
    CListBox m_list;
    CProgressCtrl m_progress;
    size_t m_shown = 0;
    HWND m_previousSecond = 0;
    UINT m_previousMessage = 0;
};
