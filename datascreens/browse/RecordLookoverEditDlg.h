// Deletes or modifies one record of the browser: its name, antenna height,
// property text and extended properties.
#pragma once

#include "datascreens/browse/RecordBrowseHost.h"
#include "platform/ui/ComboBox.h"
#include "shell/controls/ContentDialog.h"

#include <optional>
#include <string>
#include <vector>

class CDataFileRecordLookoverEditDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 355;
    static constexpr int kAction = 1327, kName = 1155, kAntHeight = 1081, kProperty = 1302;
    static constexpr int kExtLabel = 1352, kExt = 1082, kExtButton = 1353;
    enum Action { kDelete = 0, kModify = 1 };

    explicit CDataFileRecordLookoverEditDlg(IRecordBrowseHost& host, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // Filled by the caller before DoModal and read after OK.
    int m_nAction = kDelete;
    std::wstring m_strName;
    std::wstring m_strAntHeight;
    std::wstring m_strProperty;
    std::vector<std::wstring> m_extValues;
    // What a deletion removes, as the question before it names it (a record
    // "3-0 P1", an element "3# L1").
    std::wstring m_strDeleteWhat;
    bool m_bWholeElement = false;

    // The antenna height the entered text gives: a number, optionally followed by blanks and "m".
    static std::optional<double> ParseAntennaHeight(const std::wstring& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void EnableInputs();
    void OnEditExt();

    IRecordBrowseHost& m_host;
    // The antenna height as the dialog opened with it: left so, the stored
    // height stays as it stands and is not checked again.
    std::wstring m_strShownAntHeight;
    std::wstring m_strExt;
    CComboBox m_propertyCombo;
};
