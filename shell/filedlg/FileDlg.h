// The program's own open/save dialog over the folder tree of the whole
// device. Callers: construct, AddFilter one or more times, SetShowAllFiles,
// SetSaveMode, SetDefaultExt, DoModal, and on IDOK GetPathName.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "shell/filedlg/DirTreeCtrl.h"

#include <string>
#include <vector>

class CFileDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 362;
    static constexpr int kTree = 1335;
    static constexpr int kName = 1062;
    static constexpr int kType = 1336;

    explicit CFileDlg(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}

    void AddFilter(const std::wstring& pattern);
    void SetShowAllFiles(bool all) { m_bAllFiles = all; }
    void SetSaveMode(bool save) { m_bSaveMode = save; }
    void SetDefaultExt(const std::wstring& ext) { m_strDefaultExt = ext; }
    // The chosen full path, without a trailing "\".
    std::wstring GetPathName() const { return m_strPath; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    CDirTreeCtrl& Tree() { return m_tree; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnSelchangedTree(HTREEITEM item);
    void OnSelchangeType();

    CDirTreeCtrl m_tree;
    CEdit m_nameEdit;
    std::wstring m_strName;
    CComboBox m_type;
    bool m_bSaveMode = false;
    std::wstring m_strDefaultExt;
    std::wstring m_strPath;
    bool m_bAllFiles = false;
    std::vector<std::wstring> m_filters;
};

// A name the save mode may use in a folder: no \ / : * ? " < > |, not "." or "..".
bool IsValidSaveName(const std::wstring& name);
