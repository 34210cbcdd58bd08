// The record dialog: collects the live fixes as epochs of the point being
// measured, shows the running result, and on OK stores the average as a new
// element, as a vertex of an element chosen for update, or as the next vertex
// of the element still being collected.
#pragma once

#include "datascreens/record/RecordHost.h"
#include "platform/ui/ComboBox.h"
#include "shell/controls/ContentDialog.h"

#include <string>

class CDataFileRecordCorDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 320;
    static constexpr int kAction = 1292;
    static constexpr int kRecordForm = 1293;
    static constexpr int kNorth = 1294;
    static constexpr int kEast = 1117;
    static constexpr int kHeight = 1295;
    static constexpr int kStd = 1296;
    static constexpr int kLookover = 1297;
    static constexpr int kDate = 1298;
    static constexpr int kState = 1299;

    explicit CDataFileRecordCorDlg(IRecordHost& host, CWnd* parent = nullptr);
    ~CDataFileRecordCorDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnSolution(const SolutionRecord& record);
    void OnRecordFormChanged();
    void FillCollectingForm();
    void ShowSolution(const SolutionRecord& r);
    // The store paths of OK; false keeps the dialog open.
    bool StoreNew(const SolutionRecord& average);
    void StoreUpdate(const SolutionRecord& average);
    void AddToCoordinateLibrary(const FeatureAttributes& a, const SolutionRecord& average);
    // Writes the epoch buffer into the current element and says what went wrong.
    bool AppendVertex(bool append);
    void Close(int result);

    IRecordHost& m_host;
    int m_nAction = 0;
    CComboBox m_recordFormCombo;
    int m_nRecordForm = 0;
    std::wstring m_strNorth, m_strEast, m_strHeight, m_strStd, m_strDate;
    SolutionRecord m_lastSolution;
    CComboBox m_actionCombo;
    std::wstring m_strState;
    bool m_registered = false;
};
