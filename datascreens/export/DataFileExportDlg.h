// Converts a ".sog" data file of the project (or any one picked) into a
// coordinate list, a DXF drawing or a shapefile set. The conversion works on a
// store of its own, so the program's open data file is never touched.
#pragma once

#include "datastore/Project.h"
#include "platform/ui/ComboBox.h"
#include "shell/controls/ContentDialog.h"

#include <functional>
#include <string>
#include <vector>

class CDataFileExportDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 193;
    static constexpr int kFile = 1067, kFormat = 1068, kOpen = 1099, kExport = 1191;
    static constexpr int kFormatCount = 14;

    // Degrees and metres in, grid north, east and height out (the program's current system).
    using WgsToLocalFn = std::function<void(double lat, double lon, double h, double& n, double& e, double& u)>;

    CDataFileExportDlg(const CProject& project, WgsToLocalFn wgsToLocal, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // Converts the chosen data file into target with variant index; 1 when the whole target was written.
    int ExportDataFile(const std::wstring& target, int index);

    // The entries found by the last folder scan.
    void ScanFolder(std::wstring folder);
    const std::vector<std::wstring>& SubFolders() const { return m_subFolders; }
    const std::vector<std::wstring>& DataFileNames() const { return m_dataFiles; }

    std::wstring m_strFile;
    int m_nFormat = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillFileList();
    void OnOpen();
    void OnExport();

    const CProject& m_project;
    WgsToLocalFn m_wgsToLocal;
    CComboBox m_fileCombo;
    CComboBox m_formatCombo;
    std::vector<std::wstring> m_subFolders;
    std::vector<std::wstring> m_dataFiles;
};
