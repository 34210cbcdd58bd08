// The control-point calibration page (view 65): the project's control-point
// pairs with their residuals; import, add, edit, delete; the parameter
// solutions of the library, whose report installs the result.
#pragma once

#include "geodesy/ControlPointPair.h"
#include "platform/ui/ListCtrl.h"
#include "tools/ToolCalcPages.h"

class CControlLib;

class CToolControlLib : public CToolCalcPage {
public:
    static constexpr UINT kTemplate = 198;
    static constexpr int kList = 1225;
    static constexpr int kImport = 1207;
    static constexpr int kAdd = 1209;
    static constexpr int kEdit = 1210;
    static constexpr int kDelete = 1211;
    static constexpr int kCal = 1218;
    static constexpr UINT kDeleteMenu = 308;
    static constexpr UINT kDeleteSingle = 32936;
    static constexpr UINT kDeleteAll = 32937;
    static constexpr UINT kCalMenu = 306;
    static constexpr UINT kCalSeven = 32940;
    static constexpr UINT kCalPlaneAndHeight = 32941;
    static constexpr UINT kCalCorrect = 32958;

    CToolControlLib() : CToolCalcPage(kTemplate) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CControlLib* Library() const;
    void AddRow(const ControlPointPair& p);
    void SetRowTexts(int row, const ControlPointPair& p);
    void FillList();
    int SelectedRow() const;
    void PopUp(UINT menuId);
    // Writes the library; a failure is shown.
    void Save();
    void Import();
    void Add();
    void Edit();
    void DeleteSingle();
    void DeleteAll();
    void Calculate(UINT command);

    CListCtrl m_list;
    bool m_eastFirst = false;
};
