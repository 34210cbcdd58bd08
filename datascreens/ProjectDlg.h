// The project dialog (new project, or the information of a picked project
// before it is opened) and the information of the open project.
#pragma once

#include "datastore/Project.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <string>

class CDataFileProjectDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 326;
    static constexpr int kProject = 1320;
    static constexpr int kPathLabel = 1332;
    static constexpr int kPlace = 1067;
    static constexpr int kDate = 1317;
    static constexpr int kOperator = 1318;
    static constexpr int kRemark = 1319;

    explicit CDataFileProjectDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The result (new-project mode) or what is shown (show mode).
    ProjectInfo m_info;
    // 1: new project; 0: shows m_info, nothing can be changed.
    int m_bNewProject = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:

    std::wstring m_strProject;
    CDateTimeCtrl m_date;
    std::wstring m_strOperate;
    std::wstring m_strRemark;
    CComboBox m_place;
    int m_nPlace = 0;
};

class CDataFileProjectInfoDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 327;
    static constexpr int kText = 1323;
    explicit CDataFileProjectInfoDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    std::wstring m_strText;
};

// The text of the information dialog: "Have no Project" without a project.
std::wstring ProjectInfoText(const ProjectInfo& info, int featureCount);

// Device roots of the two storage places.
inline constexpr const wchar_t* kPlaceFlash = L"\\Application Data";
inline constexpr const wchar_t* kPlaceCard = L"\\Storage Card";
