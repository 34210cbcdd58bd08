/*
 * Edits a list of background files that the caller owns, shown as a report list with one row per
 * entry. Row i and list_.items[i] stand for the same file, so additions go to the end of both and
 * a deletion takes the same index from both. Changes reach the caller's list at once, and no copy
 * is kept here to go back to. Ticks flow from the control to the entries through OnNotify, while
 * filling_ shuts that path whenever the code itself writes rows or ticks.
 */
#include "mapview/screens/GraphDXFDlg.h"

#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/screens/MapDialogPlace.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiDefs.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/FileNotRead.h"

namespace {

constexpr UINT IDB_BACKGROUND_KINDS = 135;
constexpr UINT IDS_NONE_SELECTED = 7110, IDS_DELETE_ALL = 7111, IDS_SELECT_ALL = 7112, IDS_SELECT_NONE = 7113,
               IDS_SET_SAVED = 7114, IDS_SET_NOT_EXPORTED = 8451;
constexpr UINT IDS_FULL_PATH = 7115;
constexpr UINT IDS_FILE_NAME = 174, IDS_SIZE = 175, IDS_CREATE_TIME = 176;

// The chosen path of a file dialog, or empty when it was cancelled.
std::wstring ChooseFile(CWnd* parent, const std::vector<std::wstring>& filters, const std::wstring& ext, bool save)
{
    CFileDlg dialog(parent);
    for (const std::wstring& f : filters) dialog.AddFilter(f);
    dialog.SetShowAllFiles(true);
    dialog.SetSaveMode(save);
    dialog.SetDefaultExt(ext);
    // OnAdd, Import and Export all return on an empty path, so cancelling leaves the list as it
    // was.
    if (dialog.DoModal() != IDOK) return std::wstring();
    return dialog.GetPathName();
}

}  // namespace

CGraphDXFDlg::~CGraphDXFDlg()
{
    if (icons_) ImageList_Destroy(icons_);
}

void CGraphDXFDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, rows_); }

BOOL CGraphDXFDlg::OnInitDialog()
{
    PlaceOverTheMap(*this);
    // Has to come before the first use of rows_: the base set-up runs DoDataExchange, which ties
    // rows_ to the list control.
    CDialog::OnInitDialog();
    icons_ = ImageList_Create(20, 20, ILC_COLOR32 | ILC_MASK, 10, 1);
    if (HBITMAP kinds = LoadResourceBitmap(IDB_BACKGROUND_KINDS)) {
        // White pixels become transparent. The image list keeps its own copy of the pixels, so the
        // bitmap can be deleted straight after.
        ImageList_AddMasked(icons_, kinds, RGB(255, 255, 255));
        DeleteObject(kinds);
    }
    rows_.SetImageList(icons_, LVSIL_SMALL);
    rows_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP);
    // AddRow writes name, size, date and path to columns 1 to 4 by number, so a change of order
    // here must be made there too.
    rows_.InsertColumn(0, L"#", LVCFMT_CENTER, 52);
    rows_.InsertColumn(1, LoadStringW(IDS_FILE_NAME), LVCFMT_LEFT, 135);
    rows_.InsertColumn(2, LoadStringW(IDS_SIZE), LVCFMT_RIGHT, 60);
    rows_.InsertColumn(3, LoadStringW(IDS_CREATE_TIME), LVCFMT_LEFT, 130);
    rows_.InsertColumn(4, LoadStringW(IDS_FULL_PATH), LVCFMT_LEFT, 300);
    FillRows();
    return TRUE;
}

void CGraphDXFDlg::AddRow(const BackgroundFileItem& item, bool scroll)
{
    // Inserting a row and ticking it both raise LVN_ITEMCHANGED. Without this flag OnNotify would
    // take the new row's first, unticked state for the user's choice and clear enabled in the
    // entry, which during FillRows is the very one item refers to.
    filling_ = true;
    // The row goes last, and item.kind picks its icon by index in icons_. With three rows present
    // the new one has index 3 and the label 4.
    const int row = rows_.InsertItem(rows_.GetItemCount(), FormatW(L"%d", rows_.GetItemCount() + 1), item.kind);
    if (item.enabled) rows_.SetCheck(row, TRUE);
    rows_.SetItemText(row, 1, item.name);
    rows_.SetItemText(row, 2, item.size);
    rows_.SetItemText(row, 3, item.date);
    rows_.SetItemText(row, 4, item.path);
    if (scroll) rows_.EnsureVisible(row, FALSE);
    filling_ = false;
}

void CGraphDXFDlg::FillRows()
{
    rows_.DeleteAllItems();
    for (const BackgroundFileItem& item : list_.items) AddRow(item, false);
}

BOOL CGraphDXFDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kAdd: OnAdd(); return TRUE;
    case kDelete: OnDeleteMenu(); return TRUE;
    case kDeleteSingle: DeleteSingle(); return TRUE;
    case kDeleteAll: DeleteAll(); return TRUE;
    case kSelectAll: SelectAll(); return TRUE;
    case kImport: Import(); return TRUE;
    case kExport: Export(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CGraphDXFDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kList) && hdr->code == LVN_ITEMCHANGED && !filling_) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        const UINT oldCheck = change->uOldState & LVIS_STATEIMAGEMASK;
        const UINT newCheck = change->uNewState & LVIS_STATEIMAGEMASK;
        const int item = change->iItem;
        // A mere selection or focus change carries equal check bits and is passed over. Ticking a
        // box moves the state image from 1 to 2, which sets enabled to 1; unticking moves it back
        // and sets 0.
        if (item >= 0 && static_cast<size_t>(item) < list_.items.size() && oldCheck != newCheck) {
            if (newCheck == INDEXTOSTATEIMAGEMASK(2)) list_.items[item].enabled = 1;
            else if (newCheck == INDEXTOSTATEIMAGEMASK(1)) list_.items[item].enabled = 0;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CGraphDXFDlg::OnAdd()
{
    const std::wstring path = ChooseFile(this, {L"*.dxf", L"*.shp"}, L".dxf", false);
    if (path.empty()) return;
    BackgroundFileItem item;
    item.enabled = 1;
    item.path = path;
    FillBackgroundFileInfo(item);
    // The entry and its row are both appended, which keeps their indexes equal. The path is not
    // looked up first, so choosing a file twice gives two entries.
    list_.items.push_back(item);
    AddRow(item, true);
}

void CGraphDXFDlg::OnDeleteMenu()
{
    CMenu menu;
    if (!menu.LoadMenu(kDeleteMenu)) return;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* button = GetDlgItem(kDelete);
    if (!popup || !button) return;
    RECT r{};
    button->GetWindowRect(&r);
    // The menu's bottom edge sits on the button's top edge, so it opens upwards. This dialog owns
    // it, so the chosen item comes back through OnCommand as kDeleteSingle or kDeleteAll.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, r.left, r.top, this);
}

void CGraphDXFDlg::DeleteSingle()
{
    // Goes by the highlighted row, not by the ticks, and takes the first one found.
    const int row = rows_.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        AfxMessageBox(LoadStringW(IDS_NONE_SELECTED), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    rows_.DeleteItem(row);
    if (static_cast<size_t>(row) < list_.items.size()) list_.items.erase(list_.items.begin() + row);
}

void CGraphDXFDlg::DeleteAll()
{
    if (AfxMessageBox(LoadStringW(IDS_DELETE_ALL), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    rows_.DeleteAllItems();
    list_.items.clear();
}

void CGraphDXFDlg::SelectAll()
{
    // The ticks are set with notices ignored, and the loop below then writes the same value to the
    // entries.
    filling_ = true;
    for (int i = 0; i < rows_.GetItemCount(); ++i) rows_.SetCheck(i, selectAll_ == 1);
    filling_ = false;
    for (BackgroundFileItem& item : list_.items) item.enabled = selectAll_ == 1 ? 1 : 0;
    // selectAll_ holds what the next press will do. It starts at 1, so the first press ticks
    // everything, turns it to 0 and gives the button the select-none caption.
    selectAll_ = selectAll_ == 1 ? 0 : 1;
    if (CWnd* button = GetDlgItem(kSelectAll))
        button->SetWindowText(LoadStringW(selectAll_ == 1 ? IDS_SELECT_ALL : IDS_SELECT_NONE));
}

void CGraphDXFDlg::Import()
{
    const std::wstring path = ChooseFile(this, {L"*.dcg"}, L".dcg", false);
    if (path.empty()) return;
    // The rows are rebuilt only after a successful read.
    if (ReadBackgroundSetFile(list_, path)) FillRows();
    else WarnIfFileNotRead(path);
}

void CGraphDXFDlg::Export()
{
    const std::wstring path = ChooseFile(this, {L"*.dcg"}, L".dcg", true);
    if (path.empty()) return;
    std::wstring reason;
    if (WriteBackgroundSetFile(list_, path, &reason)) {
        AfxMessageBox(LoadStringW(IDS_SET_SAVED), MB_OK);
        return;
    }
    MessageBoxW(GetSafeHwnd(),
                FormatW(LoadStringOr(IDS_SET_NOT_EXPORTED, L"The background list could not be exported:\r\n%s").c_str(),
                        MessageOnLines(reason).c_str()),
                L"Warning", MB_OK | MB_ICONWARNING);
}
