// Picks the element of the open data file that the stored solution is added
// to, and for a line or surface whether it replaces the last vertex or follows
// it, with the vertex number and element mode of the recording settings.
#pragma once

#include "datastore/DataFileStore.h"
#include "platform/ui/ComboBox.h"
#include "shell/controls/ColorListCtrl.h"
#include "shell/controls/ContentDialog.h"
#include "shell/settings/ParameterSet.h"

#include <string>

class CDataFileRecordUpdateDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 321;
    static constexpr int kList = 1305;
    static constexpr int kUpdateForm = 1306;
    static constexpr int kNumberLabel = 1308, kNumber = 1301;
    static constexpr int kModeLabel = 1309, kMode = 1293;

    // The store and the settings belong to the caller; OK writes the three settings.
    CDataFileRecordUpdateDlg(const CDataFileStore& store, RecordPar& settings, CWnd* parent = nullptr);
    ~CDataFileRecordUpdateDlg() override;

    BOOL OnInitDialog() override;

    // The chosen element after OK; -1 when none.
    int m_nElementId = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    void FillList();
    void OnSelectionChanged();
    int SelectedId() const;

    const CDataFileStore& m_store;
    RecordPar& m_settings;
    CColorListCtrl m_list;
    int m_nUpdateForm = 0;
    std::wstring m_strNumber;
    int m_nElementMode = 0;
    HIMAGELIST m_images{};
};
