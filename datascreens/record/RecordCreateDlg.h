// The dialogs a new element passes through: its form, name and property text
// with the settings of that form; the values of its extended properties; the
// value of one extended property, typed or picked from its template's options.
#pragma once

#include "datascreens/record/RecordHost.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <string>
#include <vector>

class CDataFileRecordCreateDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 322;
    static constexpr int kFormList = 1086;
    static constexpr int kName = 1155;
    static constexpr int kProperty = 1302;
    static constexpr int kNumber = 1301;
    static constexpr int kLibrary = 1298;
    static constexpr int kElementMode = 1293;
    static constexpr int kNumberLabel = 1308;
    static constexpr int kLibraryLabel = 1307;
    static constexpr int kModeLabel = 1309;

    explicit CDataFileRecordCreateDlg(IRecordHost& host, CWnd* parent = nullptr);
    ~CDataFileRecordCreateDlg() override;
    BOOL OnInitDialog() override;

    // Results.
    std::wstring m_strName;
    std::wstring m_strProperty;
    int m_nForm = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    void ShowLayout(int form);
    void EditOptions();
    void FillOptions();

    IRecordHost& m_host;
    CListCtrl m_formList;
    CComboBox m_propertyCombo;
    std::wstring m_strNumber;
    int m_nElementMode = 0;
    CComboBox m_libraryCombo;
    int m_nLibrary = 0;
    HIMAGELIST m_images = 0;
    CComboBox m_numberCombo;
    CComboBox m_modeCombo;
    int m_shownForm = -1;
};

class CDataFileRecordCreatePropertyExtDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 366;
    static constexpr int kList = 1336;

    CDataFileRecordCreatePropertyExtDlg(const PropertyTemplateList& templates, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    // In: the values to show; out (after OK): one per template row.
    std::vector<std::wstring> m_values;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    void EditRow();

    const PropertyTemplateList& m_templates;
    CListCtrl m_list;
};

class CDataFileRecordCreatePropertyExtEditDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 367;
    static constexpr int kTitle = 1358;
    static constexpr int kValue = 1337;
    static constexpr int kOptions = 1357;

    // templ may be null: then the value is typed only.
    explicit CDataFileRecordCreatePropertyExtEditDlg(const PropertyTemplate* templ, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    std::wstring m_strValue;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    std::wstring m_strTitle;
    CListBox m_options;
    const PropertyTemplate* m_template;
};

// A name, property text or value with a comma or a line break would split its
// data-file line: refused with a "Warning" box and the focus on the field.
bool RefuseFieldBreak(CContentDialog& dialog, int controlId, const std::wstring& text);
