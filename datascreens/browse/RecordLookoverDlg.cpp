/*
 * Shows the open data file as a list of vertices or a tree of elements and lets the user modify or
 * delete from either. Both views are filled from the host's store. A double click opens the edit
 * dialog and puts its result into the store in memory, while log lines and library changes are
 * queued. OnOK and OnCancel both end in SaveIfModified, which saves the store and only then writes
 * the log and updates the library. The list's rows hold plain pointers to the store's elements, so
 * they must be cleared before those elements can be freed.
 */
#include "datascreens/browse/RecordLookoverDlg.h"

#include "datascreens/browse/ElementTexts.h"
#include "datascreens/browse/RecordLookoverEditDlg.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WaitCursor.h"
#include "shell/helpers/DmsText.h"

#include <cwchar>
#include <utility>

namespace {
constexpr UINT kStrChangesKeptBeside = 6855, kStrChangesLost = 6856;
constexpr UINT kStrLibraryNotUpdated = 8213;
constexpr UINT kStrArea = 557, kStrPerimeter = 558;
constexpr UINT kStrNumber = 582, kStrAngHgt = 583, kStrProperty = 584;
constexpr UINT kStrPtNum = 596, kStrAntHgt2 = 597, kStrProperty2 = 598, kStrPerimeter2 = 599, kStrArea2 = 600;

struct ColumnDef {
    UINT title;  // 0: the text below
    const wchar_t* text;
    int width;
};
// Indexed by what a column holds, not by where it stands: OnInitDialog picks the entry after the
// north/east swap.
constexpr ColumnDef kColumns[CDataFileRecordLookoverDlg::kColumnCount] = {
    {572, nullptr, 100}, {571, nullptr, 160}, {570, nullptr, 200}, {569, nullptr, 200},
    {568, nullptr, 120}, {567, nullptr, 220}, {566, nullptr, 220}, {565, nullptr, 120},
    {564, nullptr, 200}, {563, nullptr, 100}, {595, nullptr, 200}, {562, nullptr, 100},
    {561, nullptr, 100}, {0, L"PDOP", 100}, {560, nullptr, 100}, {559, nullptr, 200}};

// The text is also the row's key: OnListDoubleClick reads it back through SplitIdText, so both
// must keep the same form.
std::wstring IdText(int32_t id, int32_t pointIndex) { return FormatW(L"%d-%d", id, pointIndex); }

// The element id and point index of a row's "ID" text.
bool SplitIdText(const std::wstring& text, int32_t& id, int32_t& pointIndex)
{
    const size_t dash = text.find(L'-');
    if (dash == std::wstring::npos)
        return false;
    // wcstol stops at the dash, so "12-3" gives 12 here and 3 from the text after the dash.
    id = static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
    pointIndex = static_cast<int32_t>(std::wcstol(text.c_str() + dash + 1, nullptr, 10));
    return true;
}

std::wstring JoinedExt(const std::vector<std::wstring>& values)
{
    std::wstring text;
    // Each value is followed by a comma, the last one too: "a" and "b" give "a,b,", and no values
    // give an empty text.
    for (const std::wstring& v : values)
        text += v + L",";
    return text;
}

std::wstring Label(UINT id, const std::wstring& value) { return LoadStringW(id) + L":" + value; }
}  // namespace

CDataFileRecordLookoverDlg::CDataFileRecordLookoverDlg(IRecordBrowseHost& host, CWnd* parent)
    : CContentDialog(kTemplate, parent), m_host(host)
{
}

CDataFileRecordLookoverDlg::~CDataFileRecordLookoverDlg()
{
    // The handle is null when the form bitmap could not be loaded.
    if (m_listImages)
        ImageList_Destroy(m_listImages);
    if (m_treeImages)
        ImageList_Destroy(m_treeImages);
}

void CDataFileRecordLookoverDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kTree, m_tree);
    DDX_CBIndex(dx, kView, m_nViewIndex);
}

BOOL CDataFileRecordLookoverDlg::OnInitDialog()
{
    CContentDialog::OnInitDialog();
    // A day of automatic lines is 100,000 rows: the list makes only the rows it shows.
    m_list.ModifyStyle(0, LVS_OWNERDATA);
    m_list.SetColorSource([this](int row, COLORREF& color) {
        // The list can briefly count more rows than m_rows holds: a delete and ForgetShownRecords
        // both shrink m_rows before they tell the list.
        if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
            return false;
        const ListRow& r = m_rows[static_cast<size_t>(row)];
        color = RowColor(r.feature->vertices[r.vertex]);
        return true;
    });
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
    // Each view gets an image list of its own, and the destructor frees both.
    m_listImages = CreateElementFormImages();
    m_treeImages = CreateElementFormImages();
    if (m_listImages)
        m_list.SetImageList(m_listImages, LVSIL_SMALL);
    if (m_treeImages)
        m_tree.SetImageList(m_treeImages, TVSIL_NORMAL);
    // East first swaps north/east and latitude/longitude.
    const bool eastFirst = m_host.NEDisplayType() == 1;
    for (int i = 0; i < kColumnCount; ++i) {
        // The sum of a pair minus one index gives the other: at kColNorth the source is kColEast.
        // Title and width move together. CellText makes the same swap for the values, so the two
        // must stay in step or values would stand under the wrong heading.
        int source = i;
        if (eastFirst && (i == kColNorth || i == kColEast))
            source = kColNorth + kColEast - i;
        if (eastFirst && (i == kColLat || i == kColLon))
            source = kColLat + kColLon - i;
        const ColumnDef& c = kColumns[source];
        m_list.InsertColumn(i, c.title ? LoadStringW(c.title) : std::wstring(c.text), LVCFMT_LEFT, c.width);
    }
    UpdateData(FALSE);
    ShowView();
    return TRUE;
}

// Shows the view that m_nViewIndex names (1 is the tree, any other value the list) and fills it
// again from the store. Changes not yet saved are in the store already, so they survive the
// switch; only the list's as-entered texts in m_listEdits are dropped.
void CDataFileRecordLookoverDlg::ShowView()
{
    const bool tree = m_nViewIndex == 1;
    m_list.ShowWindow(tree ? SW_HIDE : SW_SHOW);
    m_tree.ShowWindow(tree ? SW_SHOW : SW_HIDE);
    if (tree) {
        // The hidden list is filled again when it is shown; its rows would point
        // at elements the tree may delete.
        ForgetShownRecords();
        FillTree();
    } else {
        FillList();
    }
}

// From the record itself: the three decimals shown would lose what lies over the limit.
COLORREF CDataFileRecordLookoverDlg::RowColor(const StoredVertex& r) const
{
    const double limit = m_host.Recording().dMaxStandardDeviationOfResiduals;
    // The margin of 0.0001 keeps a value that equals the limit but for rounding in the normal
    // colour: with a limit of 0.05, 0.05005 stays normal and 0.0502 warns.
    return static_cast<double>(r.residualSigma) - limit > 0.0001 ? kRecordWarningColor : kRecordNormalColor;
}

// Builds one row for each vertex, in store order, so the rows of an element lie together with
// rising vertex numbers. The delete in OnListDoubleClick depends on that order. An element without
// vertices gets no row.
void CDataFileRecordLookoverDlg::FillList()
{
    m_list.DeleteAllItems();
    m_rows.clear();
    m_listEdits.clear();
    // CellText reads the coordinates from the vertices whenever a cell is drawn, so they must be
    // current before the rows appear.
    m_host.RecomputeRecordCoords();
    m_list.SetRedraw(FALSE);
    const CDataFileStore& store = m_host.Store();
    // Counts first so that m_rows is allocated once, however many vertices the file has.
    size_t count = 0;
    for (int i = 0; i < store.GetFeatureCount(); ++i)
        if (const CFeature* f = store.GetFeature(i))
            count += f->vertices.size();
    m_rows.reserve(count);
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        CFeature* f = store.GetFeature(i);
        if (!f)
            continue;
        for (size_t v = 0; v < f->vertices.size(); ++v)
            m_rows.push_back(ListRow{f, v});
    }
    // The count is all the list is given; it asks for the texts row by row through OnNotify.
    m_list.SetItemCount(static_cast<int>(m_rows.size()));
    m_list.SetRedraw(TRUE);
}

// Makes the text of one cell on demand. An element changed from the list has an entry in
// m_listEdits, and its name, remark, antenna height and extended property then come from there, as
// the edit dialog returned them. Other cells come from the store. A row out of range gives an
// empty text.
std::wstring CDataFileRecordLookoverDlg::CellText(int row, int column) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return std::wstring();
    const ListRow& at = m_rows[static_cast<size_t>(row)];
    const CFeature& f = *at.feature;
    const FeatureAttributes& a = f.attributes;
    const StoredVertex& r = f.vertices[at.vertex];
    const auto edited = m_listEdits.find(&f);
    const ListEdit* edit = edited == m_listEdits.end() ? nullptr : &edited->second;
    // East first swaps north/east and latitude/longitude.
    if (m_host.NEDisplayType() == 1) {
        if (column == kColNorth || column == kColEast)
            column = kColNorth + kColEast - column;
        else if (column == kColLat || column == kColLon)
            column = kColLat + kColLon - column;
    }
    switch (column) {
    case kColId: return IdText(a.id, PointIndexOf(r));
    case kColName: return edit ? edit->name : a.name.Wide();
    case kColNorth: return FormatW(L"%.3f", r.north);
    case kColEast: return FormatW(L"%.3f", r.east);
    case kColHeight: {
        // The store's height is already the ground height (antenna taken off), as
        // exported; each antenna change from the list shifts the "h" shown, read
        // back from its three decimals.
        std::wstring h = FormatW(L"%.3f", r.up);
        // With 100.000 stored and the antenna changed from 2.000 to 1.500 the cell reads 100.500;
        // a second change to 1.800 starts from there and gives 100.200. FillList drops these
        // shifts and has the heights computed again.
        if (edit)
            for (const auto& [before, after] : edit->antennaChanges)
                h = FormatW(L"%.3f", std::wcstod(h.c_str(), nullptr) + before - after);
        return h;
    }
    case kColLat: return FormatDms(r.latitude, 1, 8);
    case kColLon: return FormatDms(r.longitude, 1, 8);
    case kColElv: return FormatW(L"%.3f", r.height);
    case kColRemark: return edit ? edit->remark : a.remark;
    case kColAntHeight: return edit ? edit->antenna : FormatW(L"%.3f", a.antennaHeight);
    case kColExt:
        if (edit)
            return edit->ext;
        // The column has room for the first value only; the log line of a change lists them all.
        return a.extProperties.empty() ? std::wstring() : a.extProperties.front();
    case kColSat: return FormatW(L"%d", r.satsUsed);
    case kColState: return r.StatusWide();
    case kColPdop: return FormatW(L"%.3f", r.pdop);
    case kColStd: return FormatW(L"%.3f", static_cast<double>(r.residualSigma));
    case kColTime:
        // Hour and minute have two digits, the rounded seconds do not: "3/5 09:07:4".
        return FormatW(L"%d/%d %02d:%02d:%.0f", r.localMonth, r.localDay, r.localHour, r.localMinute,
                       r.localSecond);
    default: return std::wstring();
    }
}

void CDataFileRecordLookoverDlg::GiveListItem(LVITEM& item)
{
    // The item receives a pointer, not a copy, so the text must outlive this call. m_cellText
    // keeps it until the next text is asked for; a local string would leave the list with a
    // dangling pointer.
    if (item.mask & LVIF_TEXT) {
        m_cellText = CellText(item.iItem, item.iSubItem);
        item.pszText = m_cellText.data();
    }
    // The form number serves directly as the index into the form images, so their order must match
    // the form values.
    if ((item.mask & LVIF_IMAGE) && item.iItem >= 0 && static_cast<size_t>(item.iItem) < m_rows.size())
        item.iImage = m_rows[static_cast<size_t>(item.iItem)].feature->attributes.form;
}

// Adds the detail lines under an element's item: vertex count, antenna height and remark, then the
// length for lines and surfaces and the area for surfaces. The rebuilt flag only selects a second
// set of label strings: FillTree passes false, the refresh after a change passes true. A length or
// area that cannot be had leaves its label with an empty value.
void CDataFileRecordLookoverDlg::AddTreeChildren(HTREEITEM item, const CFeature& f, bool rebuilt)
{
    const FeatureAttributes& a = f.attributes;
    m_tree.InsertItem(FormatW(L"%s:%d", LoadStringW(rebuilt ? kStrPtNum : kStrNumber).c_str(),
                              static_cast<int>(f.vertices.size())),
                      item);
    m_tree.InsertItem(Label(rebuilt ? kStrAntHgt2 : kStrAngHgt, FormatW(L"%.3fm", a.antennaHeight)), item);
    m_tree.InsertItem(Label(rebuilt ? kStrProperty2 : kStrProperty, a.remark), item);
    if (a.form == kFormLine || a.form == kFormSurface) {
        const UINT title = rebuilt ? kStrPerimeter2 : kStrPerimeter;
        m_tree.InsertItem(Label(title, ElementLengthText(f).value_or(L"")), item);
    }
    if (a.form == kFormSurface) {
        const UINT title = rebuilt ? kStrArea2 : kStrArea;
        m_tree.InsertItem(Label(title, ElementAreaText(f).value_or(L"")), item);
    }
}

void CDataFileRecordLookoverDlg::FillTree()
{
    m_tree.DeleteAllItems();
    m_host.RecomputeRecordCoords();
    m_tree.SetRedraw(FALSE);
    const CDataFileStore& store = m_host.Store();
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        if (!f)
            continue;
        const int form = f->attributes.form;
        // The text must begin with the id, because OnTreeDoubleClick reads it back from there to
        // find the element.
        const HTREEITEM item =
            m_tree.InsertItem(FormatW(L"%d# %s", f->attributes.id, f->attributes.name.Wide().c_str()), form, form);
        AddTreeChildren(item, *f, false);
    }
    m_tree.SetRedraw(TRUE);
}

void CDataFileRecordLookoverDlg::LogModify(const FeatureAttributes& before, const std::wstring& oldAntText,
                                           const FeatureAttributes& after, const std::wstring& newAntText)
{
    // The line is only queued here; SaveIfModified writes it once the file has been saved. The
    // antenna heights go in as the texts shown and entered, not as the stored numbers.
    m_logLines.push_back(FormatW(L"Modify Sog Data:\r\nID:%d, \r\nOld Name:%s, Remark:%s, AntHgt:%s\r\nNew Name:%s, "
                            L"Remark:%s, AntHgt:%s\r\nExtProperty:%s,\r\n",
                            after.id, before.name.Wide().c_str(), before.remark.c_str(), oldAntText.c_str(),
                            after.name.Wide().c_str(), after.remark.c_str(), newAntText.c_str(),
                            JoinedExt(after.extProperties).c_str()));
}

// Edits the element behind the selected row, or deletes that one vertex. The row's id text leads
// to the element, and the vertex is looked up by its point index after the dialog has closed; if
// either is not found, nothing changes. A modification applies to the whole element, so all of its
// rows change with it.
void CDataFileRecordLookoverDlg::OnListDoubleClick()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    int32_t id = 0, pointIndex = 0;
    if (!SplitIdText(m_list.GetItemText(row, kColId), id, pointIndex))
        return;
    CFeature* f = m_host.Store().FindFeatureById(id);
    if (!f)
        return;
    CDataFileRecordLookoverEditDlg edit(m_host, this);
    // Filled from the cells, so an element edited before opens with the texts last entered.
    edit.m_strName = m_list.GetItemText(row, kColName);
    edit.m_strAntHeight = m_list.GetItemText(row, kColAntHeight);
    edit.m_strProperty = m_list.GetItemText(row, kColRemark);
    edit.m_extValues = f->attributes.extProperties;
    edit.m_strDeleteWhat = m_list.GetItemText(row, kColId) + L" " + edit.m_strName;
    if (edit.DoModal() != IDOK)
        return;
    const int epoch = f->FindEpoch(pointIndex);
    if (epoch < 0)
        return;
    if (edit.m_nAction == CDataFileRecordLookoverEditDlg::kModify) {
        // Copied before the writes below, since the log line and the library change need the old
        // values beside the new ones.
        const FeatureAttributes before = f->attributes;
        const std::wstring oldAntText = m_list.GetItemText(row, kColAntHeight);
        // The height as the list showed it (rounded) keeps the stored one.
        const double newAntenna = edit.m_strAntHeight == oldAntText
                                      ? before.antennaHeight
                                      : *CDataFileRecordLookoverEditDlg::ParseAntennaHeight(edit.m_strAntHeight);
        m_host.Store().NoteChange(f);
        f->attributes.name = edit.m_strName;
        f->attributes.remark = edit.m_strProperty;
        f->attributes.antennaHeight = newAntenna;
        f->attributes.extProperties = edit.m_extValues;
        LogModify(before, oldAntText, f->attributes, edit.m_strAntHeight);
        NoteLibraryChange(before, *f, f->vertices.Records(), false);
        // Every row of the element: name, remark, antenna and ext. as entered, "h" shifted.
        ListEdit& rows = m_listEdits[f];
        rows.name = edit.m_strName;
        rows.remark = edit.m_strProperty;
        rows.antenna = edit.m_strAntHeight;
        rows.ext = edit.m_extValues.empty() ? std::wstring() : edit.m_extValues.front();
        // Every change is appended, and CellText applies them in turn. An antenna height left
        // alone adds a pair of equal values, which shifts nothing.
        rows.antennaChanges.emplace_back(before.antennaHeight, newAntenna);
        // No cell text is stored in the list, so a repaint is enough to make it ask for the new
        // ones.
        m_list.Invalidate();
        m_bModified = true;
        return;
    }
    // Name and remark are read while the row still exists; the log line at the end needs them.
    const std::wstring name = m_list.GetItemText(row, kColName);
    const std::wstring remark = m_list.GetItemText(row, kColRemark);
    // Must run before the erase, as it copies the vertex that goes. Only this vertex is passed,
    // since the element and its other vertices stay.
    NoteLibraryChange(f->attributes, *f, {f->vertices[static_cast<size_t>(epoch)].ToRecord()}, true);
    m_host.Store().NoteChange(f);
    f->vertices.erase(f->vertices.begin() + epoch);
    m_bModified = true;
    // The element's rows follow its vertices: the erased vertex's row goes, the
    // rows after it show the vertices that moved up (their colours with them).
    const size_t first = static_cast<size_t>(row) - m_rows[static_cast<size_t>(row)].vertex;
    // If row 12 shows vertex 2, the element's rows start at 10; with epoch 2 row 12 goes, and the
    // row of vertex 3, which moves up to 12, is renumbered to 2.
    const size_t gone = first + static_cast<size_t>(epoch);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(gone));
    // Stops at the next element, whose vertex numbers the erase has not touched.
    for (size_t r = gone; r < m_rows.size() && m_rows[r].feature == f; ++r)
        --m_rows[r].vertex;
    m_list.DeleteItem(static_cast<int>(gone));
    m_logLines.push_back(FormatW(L"Delete Sog Data:\r\nID:%d, Name:%s,Remark:%s\r\n", id, name.c_str(), remark.c_str()));
}

// Edits or deletes a whole element, in contrast to the list, where a delete takes one vertex. Only
// top-level items stand for elements, so a double click on a detail line does nothing.
void CDataFileRecordLookoverDlg::OnTreeDoubleClick()
{
    const HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || m_tree.GetParentItem(item))
        return;
    // wcstol stops at the "#", so "7# A" gives 7.
    const int32_t id = static_cast<int32_t>(std::wcstol(m_tree.GetItemText(item).c_str(), nullptr, 10));
    CFeature* f = m_host.Store().FindFeatureById(id);
    if (!f)
        return;
    CDataFileRecordLookoverEditDlg edit(m_host, this);
    edit.m_strName = f->attributes.name;
    edit.m_strAntHeight = FormatW(L"%.3fm", f->attributes.antennaHeight);
    edit.m_strProperty = f->attributes.remark;
    edit.m_extValues = f->attributes.extProperties;
    // Kept for the comparison after the dialog: 1.23456 is shown as "1.235m", and parsing that
    // text again would store the rounded value.
    const std::wstring oldAntText = edit.m_strAntHeight;
    edit.m_strDeleteWhat = FormatW(L"%d# %s", id, f->attributes.name.Wide().c_str());
    edit.m_bWholeElement = true;
    if (edit.DoModal() != IDOK)
        return;
    if (edit.m_nAction == CDataFileRecordLookoverEditDlg::kModify) {
        const FeatureAttributes before = f->attributes;
        m_host.Store().NoteChange(f);
        f->attributes.name = edit.m_strName;
        if (edit.m_strAntHeight != oldAntText)  // left as shown (rounded), the stored height stays
            f->attributes.antennaHeight = *CDataFileRecordLookoverEditDlg::ParseAntennaHeight(edit.m_strAntHeight);
        f->attributes.remark = edit.m_strProperty;
        f->attributes.extProperties = edit.m_extValues;
        LogModify(before, oldAntText, f->attributes, edit.m_strAntHeight);
        NoteLibraryChange(before, *f, f->vertices.Records(), false);
        m_bModified = true;
        m_tree.SetItemText(item, FormatW(L"%d# %s", id, f->attributes.name.Wide().c_str()));
        // The details are taken out one by one and built again, so the vertex count, length and
        // area are read afresh as well.
        while (HTREEITEM child = m_tree.GetChildItem(item))
            m_tree.DeleteItem(child);
        AddTreeChildren(item, *f, true);
        return;
    }
    const std::wstring name = f->attributes.name, remark = f->attributes.remark;
    // Name, attributes and vertices are copied first because the element must not be read once
    // DeleteFeature has succeeded.
    const FeatureAttributes before = f->attributes;
    const std::vector<SolutionRecord> vertices = f->vertices.Records();
    // An element that is still the store's current one is ended before it is deleted.
    if (m_host.Store().CurrentFeature() == f)
        m_host.Store().EndCurrentFeature();
    // When the store refuses, the item stays and neither a log line nor a library change is
    // queued.
    if (!m_host.Store().DeleteFeature(f))
        return;
    // Queued directly, because NoteLibraryChange takes the element after the change and here there
    // is none left. The new name and remark stay empty.
    if (before.form == kFormPoint)
        m_libraryChanges.push_back(StoredPointChange{before.name, before.remark, vertices, true, {}, {}});
    m_bModified = true;
    m_tree.DeleteItem(item);
    m_logLines.push_back(FormatW(L"Delete Sog Data:\r\nID:%d, Name:%s,Remark:%s\r\n", id, name.c_str(), remark.c_str()));
}

BOOL CDataFileRecordLookoverDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kView && HIWORD(wParam) == CBN_SELCHANGE) {
        const int before = m_nViewIndex;
        UpdateData(TRUE);
        // Choosing the view already shown does not fill it again.
        if (m_nViewIndex != before)
            ShowView();
        return TRUE;
    }
    return CContentDialog::OnCommand(wParam, lParam);
}

BOOL CDataFileRecordLookoverDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // This request comes for each cell the list draws, so the path behind it has to stay quick.
    if (hdr && hdr->code == LVN_GETDISPINFO && hdr->idFrom == static_cast<uintptr_t>(kList)) {
        GiveListItem(reinterpret_cast<NMLVDISPINFO*>(lParam)->item);
        return TRUE;
    }
    if (hdr && hdr->code == NM_DBLCLK &&
        (hdr->idFrom == static_cast<uintptr_t>(kList) || hdr->idFrom == static_cast<uintptr_t>(kTree))) {
        if (hdr->idFrom == static_cast<uintptr_t>(kList))
            OnListDoubleClick();
        else
            OnTreeDoubleClick();
        if (result)
            *result = 1;  // the tree does not toggle the item as well
        return TRUE;
    }
    return CContentDialog::OnNotify(wParam, lParam, result);
}

// Queues what the coordinate library must repeat for a renamed, re-remarked or deleted point. The
// vertices passed are those concerned: the whole element for a modification, a single one when the
// list deletes.
void CDataFileRecordLookoverDlg::NoteLibraryChange(const FeatureAttributes& before, const CFeature& after,
                                                   std::vector<SolutionRecord> vertices, bool deleted)
{
    // Only points are copied into the library when they are stored.
    if (before.form != kFormPoint)
        return;
    // A change of only the antenna height or the extended properties is not passed on to the
    // library.
    if (!deleted && before.name == after.attributes.name && before.remark == after.attributes.remark)
        return;
    // The order of the queue matters: a point renamed from A to B and then to C gives two entries,
    // and the second finds its point under the name B.
    m_libraryChanges.push_back(StoredPointChange{before.name, before.remark, std::move(vertices), deleted,
                                                 after.attributes.name, after.attributes.remark});
}

void CDataFileRecordLookoverDlg::ForgetShownRecords()
{
    // Only what is shown is dropped; queued log lines and library changes stay for SaveIfModified.
    m_rows.clear();
    m_listEdits.clear();
    m_list.SetItemCount(0);
    m_tree.DeleteAllItems();
}

// Writes all changes made since the dialog opened in one save, then the log and the library. If
// the save fails, the changes leave the store, and the views show the file's contents again.
void CDataFileRecordLookoverDlg::SaveIfModified()
{
    if (!m_bModified)
        return;
    // Cleared before the work starts: a failed save is not tried again, since its changes are no
    // longer in the store afterwards.
    m_bModified = false;
    // A day's data file takes seconds to write again: the busy mark shows meanwhile.
    const CWaitCursor busy;
    CDataFileStore& store = m_host.Store();
    // Both queues are emptied whatever the outcome, so changes that were not saved cannot reach
    // the log or the library later.
    std::vector<StoredPointChange> libraryChanges = std::exchange(m_libraryChanges, {});
    std::vector<std::wstring> logLines = std::exchange(m_logLines, {});
    if (store.Save()) {
        // The log says what the file now holds.
        for (const std::wstring& line : logLines)
            m_host.WriteLog(line);
        std::wstring error;
        // A library that could not be rewritten does not undo the saved data file; the user is
        // only told the reason.
        if (!libraryChanges.empty() && !m_host.FollowInCoordinateLibrary(libraryChanges, error))
            MessageBoxW(GetSafeHwnd(), LoadStringW(kStrLibraryNotUpdated) + error, L"Warning",
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The file stays as it was; the changes go beside it when they can, and
    // the records shown are read again from the file.
    const std::wstring why = MessageOnLines(store.LastWriteError());
    // An empty result means that no copy could be kept, which selects the message below. The
    // reason was read before this call, so it belongs to the failed save.
    const std::wstring copy = store.SaveCopyBeside();
    if (!copy.empty())
        m_host.WriteLog(L"Sog Data changes not written to " + store.FilePath() + L", kept in " + copy + L"\r\n");
    // The read frees every element the rows and the tree point at, and the box's
    // loop repaints this browser beneath it: the views let go first, then show
    // what the file holds.
    ForgetShownRecords();
    m_host.ReadDataFileAgain();
    ShowView();
    MessageBoxW(GetSafeHwnd(),
                copy.empty() ? FormatW(LoadStringW(kStrChangesLost).c_str(), why.c_str())
                             : FormatW(LoadStringW(kStrChangesKeptBeside).c_str(), why.c_str(), copy.c_str()),
                L"Warning", MB_OK | MB_ICONEXCLAMATION);
}

void CDataFileRecordLookoverDlg::OnOK()
{
    // A failed save does not keep the dialog open: it closes after the message.
    UpdateData(TRUE);
    SaveIfModified();
    EndDialog(IDOK);
}

void CDataFileRecordLookoverDlg::OnCancel()
{
    // Esc closes too, and writes what changed as OK does.
    SaveIfModified();
    // IDCANCEL does not tell the caller that the data is unchanged, as the changes have been saved
    // by now.
    EndDialog(IDCANCEL);
}
