// The data-file page (view 21): the project's data files, the current one,
// and New, Delete and Set As Current File; with the dialog that names a new file.
#pragma once

#include "datascreens/DataFileList.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/View.h"
#include "shell/controls/ContentDialog.h"

#include <string>
#include <vector>

class CDataFileNew : public CFormView {
public:
    static constexpr UINT kTemplate = 154;
    static constexpr int kCurrentFile = 1337;
    static constexpr int kList = 1312;
    static constexpr int kNew = 1356;
    static constexpr int kDelete = 1094;
    static constexpr int kSetCurrent = 1354;

    CDataFileNew();
    ~CDataFileNew() override;
    void OnInitialUpdate() override;
    // Each showing lists the files as they are now: stored points grow them.
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void RefreshList();
    void FillFileList(const std::wstring& folder);
    void AddRow(const DataFileEntry& entry);
    void OnNew();
    void OnDelete();
    void OnSetCurrent();
    void Refresh();
    std::wstring CurrentFileText() const;

    HIMAGELIST m_images = 0;
    CListCtrl m_list;
    std::vector<std::wstring> m_paths;
    std::wstring m_strCurrentFile;
};

class CDataFileNewDataFileNameDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 356;
    static constexpr int kName = 1062;
    // `dataFolder`: where the new file goes, to refuse a name already there.
    explicit CDataFileNewDataFileNameDlg(std::wstring dataFolder, CWnd* parent = nullptr)
        : CContentDialog(kTemplate, parent), m_strDataFolder(std::move(dataFolder))
    {
    }
    void OnOK() override;

    std::wstring m_strName;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    void RefuseWith(const std::wstring& text, const std::wstring& caption, UINT icon);
    std::wstring m_strDataFolder;
};

// The manager page (view 26): a label, nothing more.
class CDataFileManage : public CFormView {
public:
    static constexpr UINT kTemplate = 157;
    CDataFileManage() : CFormView(kTemplate) {}
};
