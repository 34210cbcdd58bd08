// The display filter of the data file's elements: by type, record status, the
// most recent ones, name and remark. Works on a copy the caller fills and,
// after OK, takes back; Cancel leaves the copy as it was.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "shell/controls/ContentDialog.h"
#include "shell/settings/ParameterSet.h"

#include <string>

class CDataFileUpdateFactorFilterDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 189;
    static constexpr int kTypeCheck = 1162, kType = 1161;
    static constexpr int kStatusCheck = 1163, kStatus = 1168;
    static constexpr int kRecentCheck = 1164, kRecent = 1169;
    static constexpr int kNameCheck = 1165, kName = 1155;
    static constexpr int kRemarkCheck = 1166, kRemark = 1172;

    explicit CDataFileUpdateFactorFilterDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}

    BOOL OnInitDialog() override;

    // The caller's copy: filled before DoModal, read after OK. bShowFilter is never changed.
    ElementFilterPar m_filter;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void EnableInputs();

    int m_bType = 0, m_nType = 0;
    int m_bStatus = 0, m_nStatus = 0;
    int m_bRecent = 0;
    std::wstring m_strRecent;
    int m_bName = 0;
    std::wstring m_strName;
    int m_bRemark = 0;
    std::wstring m_strRemark;
};
