// The coordinate-system editor: name, ellipsoid, projection and the five
// correction blocks, each behind its "Set" button, with saving to and loading
// from ".par" files. It edits a private copy; the caller installs the copy
// after IDOK.
#pragma once

#include "geodesy/CoordSysFile.h"
#include "platform/ui/ComboBox.h"
#include "shell/controls/ContentDialog.h"
#include "shell/helpers/NumberEntry.h"

#include <string>
#include <vector>

struct EllipsoidEntry {
    std::wstring name;
    double a = 0;
    double inverseFlattening = 0;
};

// The named ellipsoids in the dialog's order; the last row is the user-defined one.
std::vector<EllipsoidEntry> EllipsoidTable();

class CConfigCorSysDatumDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 179;
    explicit CConfigCorSysDatumDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    EllipsoidEntry m_current;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void EnableEdits(bool on);
    std::vector<EllipsoidEntry> m_table;
    CComboBox m_names;
    std::wstring m_aText, m_fText;
    // The axis and flattening as opened: left as shown, they stay exactly as stored.
    ShownNumber m_shownA, m_shownF;
    int m_nSel = -1;
    EllipsoidEntry m_opened;
    bool m_openedUnnamed = false;
};

class CConfigCorSysDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 167;
    explicit CConfigCorSysDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    CCoordSysFile m_file;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void Refresh();
    void StateTexts();
    void EditBlock(int buttonId);
    // The file dialog on "*.par" files; false when cancelled or nothing was named.
    bool ChooseParFile(bool save, std::wstring& path);
    void ChooseFromFile();
    void SaveToFile();

    CComboBox m_nameList;
    std::wstring m_name;
    std::wstring m_texts[7];  // ellipsoid, seven, plane, vertical, correction, fitting, projection
};
