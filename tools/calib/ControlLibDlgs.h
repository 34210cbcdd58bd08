// The dialogs of the control-point screens: the parameter report a solution
// shows, the pair dialog that enters one known/measured pair, and the
// averaged capture of the receiver's position.
#pragma once

#include "geodesy/ControlLibOwner.h"
#include "receiver/SolutionRecord.h"
#include "shell/controls/ContentDialog.h"
#include "shell/helpers/NumberEntry.h"

#include <array>
#include <string>
#include <vector>

class CToolControlLibReportDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 207;
    static constexpr int kList = 1175;
    static constexpr int kSeven = 1262;
    static constexpr int kFour = 1094;
    static constexpr int kHeight = 1263;
    static constexpr int kCorrect = 1264;
    static constexpr int kSave = 1265;

    explicit CToolControlLibReportDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    std::vector<std::wstring> m_lines;
    ControlLibResultBlocks m_blocks;

    // The report as Save appends it, stamped with the given local time.
    std::wstring ReportText(const std::wstring& stamp) const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowBlock(int button) const;
    void Save();
};

class CToolControlLibAddDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 205;
    static constexpr int kKnownName = 1196, kKnownNorth = 1194, kKnownEast = 1195, kKnownHeight = 1137;
    static constexpr int kMeasuredName = 1199, kLatitude = 1192, kLongitude = 1117, kMeasuredHeight = 1193;
    static constexpr int kType = 1219;
    static constexpr int kFindMeasured = 1150;
    static constexpr int kFindKnown = 1220;
    static constexpr UINT kFindMenu = 307;
    static constexpr UINT kGetCurrent = 32934;
    static constexpr UINT kGetFromLibrary = 32935;

    explicit CToolControlLibAddDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}

    std::wstring m_knownName, m_knownNorth, m_knownEast, m_knownHeight;
    std::wstring m_measuredName, m_latitude, m_longitude, m_measuredHeight;
    int m_useMode = 3;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    bool Accept();
    void FindKnown();
    void MeasuredFromLibrary();
    void MeasuredFromReceiver();
};

// The averaged capture of the current position, and its fill of a measured
// point: latitude and longitude as shown, the height less the antenna height
// (asked for first). False when nothing was captured.
bool CaptureMeasuredPoint(CWnd* parent, std::wstring& latitude, std::wstring& longitude, std::wstring& height);

class CToolControlLibAddGetCurCorDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 206;
    static constexpr int kFirst = 1192, kSecond = 1117, kHeight = 1193;
    static constexpr int kResidual = 1194, kCount = 1195, kSquareRoot = 1196;
    static constexpr int kLabels[3] = {1268, 1269, 1052};
    static constexpr int kCollectType = 1221, kSmoothCount = 1222, kResidualLimit = 1223;
    static constexpr int kStartStop = 3;

    explicit CToolControlLibAddGetCurCorDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;

    // 1 geodetic (the pair dialog's), 0 plane.
    int m_nCorMode = 1;
    int m_nCollectType = 1;
    int m_nCollectNum = 5;
    double m_dResidualLimit = 1.5;
    bool m_collecting = false;
    int m_received = 0;
    std::vector<std::array<double, 3>> m_geodetic, m_plane;
    std::wstring m_first, m_second, m_height;

    static std::wstring SettingsPath();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroy() override;
    void OnOK() override;

private:
    void SetDlgItemText(int id, const std::wstring& text)
    {
        if (CWnd* c = GetDlgItem(id))
            c->SetWindowText(text);
    }
    std::wstring GetDlgItemText(int id) const
    {
        CWnd* c = GetDlgItem(id);
        return c ? c->GetWindowText() : std::wstring();
    }
    void LoadSettings();
    void SaveSettings();
    void Start(bool fromButton);
    void Finish();
    void OnSolution(const SolutionRecord& s);
    void EnableControls(bool on);
    // The limit as shown ("%.2f"): left so, it stays exactly as stored.
    ShownNumber m_shownLimit;
};
