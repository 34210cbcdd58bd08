// The attribute-template dialogs: the manager of a template list, the editor
// of one template's title and options, and the title picker that offers the
// lines of a text file.
#pragma once

#include "datastore/PropertyTemplate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <string>

class CDataFileRecordCorPropertyEditDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 325;
    static constexpr int kTitleEdit = 1337;
    static constexpr int kPickTitle = 1208;
    static constexpr int kOptionList = 1315;
    static constexpr int kOptionEdit = 1314;
    static constexpr int kAdd = 1209;
    static constexpr int kUp = 1273;
    static constexpr int kDown = 1274;
    static constexpr int kDelete = 1269;
    static constexpr int kClear = 1095;
    static constexpr int kImport = 1207;
    static constexpr int kExport = 1021;

    explicit CDataFileRecordCorPropertyEditDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    // In: the title and options to edit. Out (after OK): the options; the
    // title is m_strTitle.
    PropertyTemplate m_template;
    std::wstring m_strTitle;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void OnSelectionChanged();
    void ResetOptionEdit();
    void OnAddOption();
    void Move(int by);
    void OnDelete();
    void OnClear();
    void OnImport();
    void OnExport();
    void OnPickTitle();

    CListBox m_optionList;
    std::wstring m_strOption;
    CButton m_addButton;
    int m_editIndex = -1;
};

class CDataFileRecordCorPropertyManageDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 364;
    static constexpr int kList = 1336;
    static constexpr int kAdd = 1209;
    static constexpr int kEdit = 1210;
    static constexpr int kDelete = 1211;
    static constexpr int kClear = 1095;
    static constexpr int kImport = 1207;
    static constexpr int kExport = 1191;
    static constexpr int kUp = 1273;
    static constexpr int kDown = 1274;

    explicit CDataFileRecordCorPropertyManageDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    // The caller's copies before the run; the edited list after OK.
    PropertyTemplateList m_templates;

    int GetSelectedIndex() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void WriteRow(int row);
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnClear();
    void OnImport();
    void OnExport();
    void Move(bool up);

    CListCtrl m_list;
};

class CDataFileRecordCorPropertyEditFindTitleDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 365;
    static constexpr int kList = 1338;

    explicit CDataFileRecordCorPropertyEditFindTitleDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    std::wstring m_strTitle;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CListBox m_list;
};

// The "Content" text of a template: each option as "[%s]".
std::wstring TemplateContentText(const PropertyTemplate& t);
