// The coordinate library of the open project on one dialog: list, search,
// display filter, add, edit, delete, import. Switched into select mode it is
// the program's point picker, run modally by any screen.
#pragma once

#include "datastore/CorLib.h"
#include "platform/ui/ListCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>
#include <string>

class CToolCoordinateLibDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 201;
    static constexpr int kList = 1206;
    static constexpr int kImport = 1207;
    static constexpr int kSearch = 1208;
    static constexpr int kAdd = 1209;
    static constexpr int kEdit = 1210;
    static constexpr int kDelete = 1211;
    static constexpr int kFilter = 1212;
    // Which point sources the list shows and how many of the library's points that leaves.
    static constexpr int kFilterLine = 8241;
    static constexpr UINT kDeleteMenu = 298;
    static constexpr UINT kDeleteSingle = 32921;
    static constexpr UINT kDeleteAll = 32922;

    explicit CToolCoordinateLibDlg(CWnd* parent = nullptr);
    ~CToolCoordinateLibDlg() override;

    // Which coordinate kinds the picker offers (plane, geodetic, geocentric).
    void SetSelectMode(int plane, int geodetic, int geocentric);
    // 0 when nothing was picked; else the picked point as a navigation target.
    int GetSelectedPoint(StakeTarget& target) const;
    // The point sources shown (survey, control, input, calculate, stakeout) in place of
    // the library's own display filter; after the dialog, the flags it ended with.
    void SetDisplayFilter(const std::array<int, 5>& flags) { m_presetFilter = flags; }
    std::array<int, 5> GetDisplayFilter() const;
    // The points that passed the display filter, in library order (empty before the dialog ran).
    CorLibPointList ShownPoints() const;

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_bPicked = 0;
    CorLibPoint m_picked;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Says once what became of changes the library could not take, and why.
    void SaySaveFailed();
    bool Offered(const CorLibPoint& p) const;
    void AddRow(const CorLibPoint& p);
    void SetRowTexts(int row, const CorLibPoint& p);
    void FillList();
    void Refill();
    void ShowFilterLine();
    // The filtered-list point the first selected row shows.
    bool SelectedPoint(int& row, CorLibPoint& p) const;
    // The loaded (listed) copy of an edited point takes its new values.
    void ReplaceLoadedPoint(const CorLibPoint& p);
    void OnSearchChanged();
    void OnAdd();
    void OnEdit();
    void OnDeleteMenu();
    void OnDeleteSingle();
    void OnDeleteAll();
    void OnFilter();
    void OnImport();

    std::unique_ptr<CCorLib> m_lib;
    std::optional<std::array<int, 5>> m_presetFilter;
    CListCtrl m_list;
    HIMAGELIST m_images = 0;
    std::wstring m_strSearch;
    int m_bPlane = 1, m_bGeodetic = 1, m_bGeocentric = 1;
    int m_bSelectMode = 0;
    int m_bModified = 0;
    // The file exists but could not be read: never overwrite it.
    bool m_bLoadFailed = false;
    int m_nNEDisplayType = 0;
};

// Enter or edit one point; bad coordinates are refused where typed.
class CToolCoordinateLibAddDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 202;
    static constexpr int kName = 1155;
    static constexpr int kNorth = 1117;
    static constexpr int kEast = 1210;
    static constexpr int kHeight = 1211;
    static constexpr int kCode = 1156;
    static constexpr int kSource = 1162;
    static constexpr int kKind = 1326;

    explicit CToolCoordinateLibAddDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CorLibPoint m_point;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    std::wstring m_strName, m_strNorth, m_strEast, m_strHeight, m_strCode;
    int m_nSource = kSourceInput;
    int m_nKind = kCorLibPlane;
};

class CToolCoordinateLibFilterDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 204;
    static constexpr int kSurvey = 1214;
    static constexpr int kControl = 1215;
    static constexpr int kInput = 1222;
    static constexpr int kCalculate = 1224;
    static constexpr int kStakeout = 1219;

    explicit CToolCoordinateLibFilterDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_bSurvey = 1, m_bControl = 1, m_bInput = 1, m_bCalculate = 1, m_bStakeout = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    int m_check[5] = {1, 1, 1, 1, 1};
};

class CToolCoordinateLibImportDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 203;
    static constexpr int kFormat = 1215;
    static constexpr int kSeparator = 1216;
    static constexpr int kAngleFormat = 1217;
    static constexpr int kPointType = 1161;

    explicit CToolCoordinateLibImportDlg(CWnd* parent = nullptr) : CContentDialog(kTemplate, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nFormat = 0, m_nSeparator = 0, m_nAngleFormat = 0, m_nPointType = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    int m_format = 0, m_separator = 0, m_angle = 0, m_type = 0;
};
