// The DXF drawings and shapefiles shown as map backgrounds: add, delete, check and
// uncheck entries of the project's background list, and import or export a set.
#pragma once

#include "mapview/engine/BackgroundFiles.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

class CGraphDXFDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 297;
    static constexpr int kList = 1273, kAdd = 1209, kSelectAll = 1210, kDelete = 1211;
    static constexpr int kImport = 1207, kExport = 1021;
    static constexpr UINT kDeleteMenu = 317, kDeleteSingle = 32980, kDeleteAll = 32981;

    CGraphDXFDlg(BackgroundFileList& list, CWnd* parent = nullptr) : CDialog(kTemplate, parent), list_(list) {}
    ~CGraphDXFDlg() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void AddRow(const BackgroundFileItem& item, bool scroll);
    void FillRows();
    void OnAdd();
    void OnDeleteMenu();
    void DeleteSingle();
    void DeleteAll();
    void SelectAll();
    void Import();
    void Export();

    BackgroundFileList& list_;
    CListCtrl rows_;
    HIMAGELIST icons_ = 0;
    int selectAll_ = 1;
    bool filling_ = false;
};
