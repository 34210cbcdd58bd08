// The configuration dialogs the options page opens. Each works on a copy of
// one block of the parameter set; the caller copies it back on IDOK only,
// saves the parameter set and applies the change.
#pragma once

#include "platform/ui/ComboBox.h"
#include "shell/controls/AntennaHeightDlg.h"
#include "shell/controls/ButtonColor.h"
#include "shell/controls/ContentDialog.h"
#include "shell/controls/ImageButton.h"
#include "shell/helpers/NumberEntry.h"
#include "shell/settings/ParameterSet.h"

#include <functional>
#include <string>

// Strings of the refusals these dialogs add to the program's own.
inline constexpr UINT IDS_MASK_RANGE = 1900;

class CConfigColorSetDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 298;
    explicit CConfigColorSetDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    COLORREF m_color = RGB(255, 255, 255);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CButtonColor m_sample;
};

class CConfigGPSSetDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 151;
    explicit CConfigGPSSetDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    int m_nMask = 5;
    int m_nPort = 1;
    int m_nBaud = 57600;

protected:
    void OnOK() override;
};

// Runs the attribute-template manager over the project's templates (the
// record screens install it; until then choosing extended attributes opens nothing).
using TemplateManagerRunner = std::function<void(CWnd* parent)>;
void SetTemplateManagerRunner(TemplateManagerRunner runner);

class CConfigRecordDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 165;
    explicit CConfigRecordDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    RecordPar m_par;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void RefreshElementMode();
    void RefreshSmoothing();
    CImageButton m_set;
    CComboBox m_interval;
    // The numbers as shown (rounded): left so, OK keeps them exactly as stored.
    ShownNumber m_shownPdop, m_shownStd, m_shownInterval;
};

class CConfigUnitSetNMEAOutputDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 363;
    explicit CConfigUnitSetNMEAOutputDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    NmeaOutputPar m_par;
    // The ports the receiver and its network module hold (0: none): never the output's.
    int m_receiverPort = 0;
    int m_modulePort = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
};

class CConfigUnitSetDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 191;
    explicit CConfigUnitSetDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    UnitPar m_par;
    // Passed on to the NMEA output dialog.
    int m_receiverPort = 0;
    int m_modulePort = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
};

class CConfigSurveilleDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 169;
    explicit CConfigSurveilleDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    int m_bSend = 0;

protected:
    void OnOK() override;
};

// A zone text as hours in hh.mmss form within ±24 hours, minutes and seconds below 60.
bool ValidZoneText(const std::wstring& text);
// The integer after a "COM" prefix (texts of four or more characters), else of the whole text.
int PortOfText(const std::wstring& text);
