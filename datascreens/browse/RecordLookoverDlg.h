// The records of the open data file, as a list of stored epochs or a tree of
// elements. A double click deletes or modifies one: the change goes to the
// operation log at once and the data file is rewritten when the browser closes.
#pragma once

#include "datascreens/browse/RecordBrowseHost.h"
#include "platform/ui/TreeCtrl.h"
#include "shell/controls/ColorListCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <string>

class CDataFileRecordLookoverEditDlg;

class CDataFileRecordLookoverDlg : public CContentDialog {
public:
    static constexpr UINT kTemplate = 324;
    static constexpr int kView = 1302, kList = 1303, kTree = 1330;
    static constexpr int kColumnCount = 16;
    enum Column { kColId, kColName, kColNorth, kColEast, kColHeight, kColLat, kColLon, kColElv, kColRemark,
                  kColAntHeight, kColExt, kColSat, kColState, kColPdop, kColStd, kColTime };

    explicit CDataFileRecordLookoverDlg(IRecordBrowseHost& host, CWnd* parent = nullptr);
    ~CDataFileRecordLookoverDlg() override;

    BOOL OnInitDialog() override;

    // 0 the list, 1 the tree; the caller gives the last one and takes it back after OK.
    int m_nViewIndex = 0;
    bool Modified() const { return m_bModified; }

    CColorListCtrl& List() { return m_list; }
    CTreeCtrl& Tree() { return m_tree; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowView();
    void FillList();
    void FillTree();
    void AddTreeChildren(HTREEITEM item, const CFeature& f, bool rebuilt);
    void OnListDoubleClick();
    void OnTreeDoubleClick();
    void ColorRow(int row);
    COLORREF RowColor(const StoredVertex& record) const;
    // Rewrites the data file when something changed; false (after a warning) when it could not be.
    bool SaveIfModified();
    void LogModify(const FeatureAttributes& before, const std::wstring& oldAntText, const FeatureAttributes& after,
                   const std::wstring& newAntText);
    // A point's copies in the coordinate library follow its rename or deletion once the file is written.
    void NoteLibraryChange(const FeatureAttributes& before, const CFeature& after, std::vector<SolutionRecord> vertices,
                           bool deleted);

    IRecordBrowseHost& m_host;
    CColorListCtrl m_list;
    CTreeCtrl m_tree;
    HIMAGELIST m_listImages{};
    HIMAGELIST m_treeImages{};
    bool m_bModified = false;
    std::vector<StoredPointChange> m_libraryChanges;
};
