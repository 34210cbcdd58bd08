// The records of the open data file, as a list of stored epochs or a tree of
// elements. A double click deletes or modifies one; the data file is rewritten
// when the browser closes, and the operation log then says what reached it.
#pragma once

#include "datascreens/browse/RecordBrowseHost.h"
#include "platform/ui/TreeCtrl.h"
#include "shell/controls/ColorListCtrl.h"
#include "shell/controls/ContentDialog.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // The text of a list cell, made when the list draws or reads it.
    std::wstring CellText(int row, int column) const;
    void GiveListItem(LVITEM& item);
    COLORREF RowColor(const StoredVertex& record) const;
    // Rewrites the data file when something changed. What could not be written
    // is said once, kept beside the file where it can be, and the records read
    // again from the file, which stays as it was: the browser closes either way.
    void SaveIfModified();
    // Empties the list and the tree: nothing shown points at an element any more.
    void ForgetShownRecords();
    void LogModify(const FeatureAttributes& before, const std::wstring& oldAntText, const FeatureAttributes& after,
                   const std::wstring& newAntText);
    // A point's copies in the coordinate library follow its rename or deletion once the file is written.
    void NoteLibraryChange(const FeatureAttributes& before, const CFeature& after, std::vector<SolutionRecord> vertices,
                           bool deleted);

    // The list holds no texts of its own: row i shows vertex `vertex` of `feature`.
    // The rows of an element follow each other, one for each of its vertices in order.
    struct ListRow {
        CFeature* feature;
        size_t vertex;
    };
    // What a modify from the list changed in the rows of an element: the texts as
    // entered, and each change of the antenna height the "h" texts were shifted by.
    struct ListEdit {
        std::wstring name, remark, antenna, ext;
        std::vector<std::pair<double, double>> antennaChanges;  // (before, after)
    };

    IRecordBrowseHost& m_host;
    std::vector<ListRow> m_rows;
    std::unordered_map<const CFeature*, ListEdit> m_listEdits;
    std::wstring m_cellText;  // the text last handed to the list
    CColorListCtrl m_list;
    CTreeCtrl m_tree;
    HIMAGELIST m_listImages{};
    HIMAGELIST m_treeImages{};
    bool m_bModified = false;
    std::vector<StoredPointChange> m_libraryChanges;
    // The operation log's lines of the changes, written once the file holds them.
    std::vector<std::wstring> m_logLines;
};
