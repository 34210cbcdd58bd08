// The navigation options: arrival prompt range, how the picture follows, the
// track, and how the next target is chosen. The caller presets m_option and
// takes it back after OK; Cancel leaves it as it was.
#pragma once

#include <string>

#include "shell/controls/ContentDialog.h"
#include "shell/helpers/NumberEntry.h"
#include "tools/nav/NavEngine.h"

class CNavStakeoutPointOptionDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 319;
    static constexpr int kRange = 1286;
    static constexpr int kFollow = 1287;
    static constexpr int kTrack = 1288;
    static constexpr int kSelect = 1289;

    explicit CNavStakeoutPointOptionDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;

    NavStaketoutPointOption m_option;

    // The range as typed: a number from the start, a unit letter after it ignored, no digits 0.
    static double ReadRange(const std::wstring& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    std::wstring m_strRange = L"1.0m";
    // The range as shown ("%.2fm"): left so, OK keeps it exactly as stored.
    ShownNumber m_shownRange;
    int m_nFollow = 0;
    int m_nTrack = 0;
    int m_nSelect = 0;
};
