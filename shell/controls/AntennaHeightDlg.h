// The antenna-height dialog (170): the recording settings, the store road and
// the calibration screens all ask the surveyor for the antenna height with it.
#pragma once

#include "shell/controls/ContentDialog.h"
#include "shell/helpers/NumberEntry.h"

inline constexpr UINT IDS_ANTENNA_NOT_NUMBER = 1901;

class CConfigRecordAntSetDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 170;
    explicit CConfigRecordAntSetDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    double m_dHgt = 0;
    int m_nMakesureMode = 0;
    // 0 for callers that set the height alone: the confirm row is shown disabled.
    int m_bConfirmActive = 1;

protected:
    void OnOK() override;

private:
    // The height as shown ("%.3fm"): left so, OK keeps it exactly as given.
    ShownNumber m_shown;
};
