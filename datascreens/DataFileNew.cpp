/*
 * Shows the open project's data files in a list and lets the user create one, delete some or make
 * another current. The project is reached through the data screen host, and without a host the
 * list stays empty. Rows are rebuilt from disk on activation and on a refresh message, and the
 * commands read name and path back from the selected rows. The name dialog checks a new name
 * before the host is asked to create the file.
 */
#include "datascreens/DataFileNew.h"

#include "datascreens/DataScreenHost.h"
#include "datascreens/NameRules.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"

namespace {
constexpr UINT kStrTip = 164;
constexpr UINT kStrNameEmpty = 179;
constexpr UINT kStrError = 180;
constexpr UINT kStrCreated = 181;
constexpr UINT kStrFailed = 202;
constexpr UINT kStrOpenDataFile = 519;
constexpr UINT kStrAskDelete = 601;
constexpr UINT kStrAskCurrent = 602;
constexpr UINT kStrDataFileExists = 603;
constexpr UINT kStrBadName = 641;
constexpr UINT kStrIsCurrentFile = 644;
constexpr UINT kStrNameTooLong = 645;
constexpr UINT kRowImages = 170;
constexpr wchar_t kWarning[] = L"Warning";

// Null when no host is set; callers must test for it.
CProject* OpenProject()
{
    IDataScreenHost* host = DataScreenHost();
    return host ? &host->Project() : nullptr;
}
} // namespace

CDataFileNew::CDataFileNew() : CFormView(kTemplate)
{
    // The window does not exist yet: the frame learns it at the first showing.
    if (IDataScreenHost* host = DataScreenHost())
        host->SetDataFilePage(GetSafeHwnd());
}

CDataFileNew::~CDataFileNew()
{
    // The page owns the image list, which stays 0 if the bitmap was never loaded.
    if (m_images)
        ImageList_Destroy(m_images);
}

void CDataFileNew::DoDataExchange(CDataExchange* dx)
{
    // Binds m_list to its control. Filling the list depends on this having run.
    DDX_Control(dx, kList, m_list);
    DDX_Text(dx, kCurrentFile, m_strCurrentFile);
}

void CDataFileNew::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    if (IDataScreenHost* host = DataScreenHost())
        host->SetDataFilePage(GetSafeHwnd());
    if (HBITMAP bitmap = LoadResourceBitmap(kRowImages)) {
        m_images = ImageList_Create(12, 12, ILC_COLOR32 | ILC_MASK, 1, 25);
        // White pixels become transparent. The image list keeps its own copy of the pixels, so the
        // bitmap can be deleted right after.
        ImageList_AddMasked(m_images, bitmap, RGB(255, 255, 255));
        DeleteObject(bitmap);
        m_list.SetImageList(m_images, LVSIL_SMALL);
    }
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
    // The column order is name, size, creation time, path. AddRow writes in this order, and
    // OnDelete and OnSetCurrent read columns by number, so a change here must be made there too.
    const struct {
        UINT title;
        int format, width;
    } columns[] = {{174, LVCFMT_CENTER, 240}, {175, LVCFMT_RIGHT, 120}, {176, LVCFMT_CENTER, 240}, {177, LVCFMT_LEFT, 600}};
    for (int i = 0; i < 4; ++i)
        m_list.InsertColumn(i, LoadStringW(columns[i].title), columns[i].format, columns[i].width);
    RefreshList();
    m_strCurrentFile = CurrentFileText();
    UpdateData(FALSE);
}

std::wstring CDataFileNew::CurrentFileText() const
{
    // Shown rooted, as every device path is: the default project's folder is
    // named without the leading backslash, a new project's with it.
    const CProject* project = OpenProject();
    // A folder "Job\Data" with the file "a.sog" shows as "\Job\Data\a.sog".
    return project ? NormalizeDevicePath(project->strDataFolder + L"\\" + project->info.strDataFileName) : L"";
}

void CDataFileNew::RefreshList()
{
    const CProject* project = OpenProject();
    FillFileList(project ? project->strDataFolder : L"");
}

void CDataFileNew::AddRow(const DataFileEntry& e)
{
    // Appends at the end without sorting, so the caller supplies entries in display order.
    const int row = m_list.InsertItem(m_list.GetItemCount(), e.strFileName);
    m_list.SetItemText(row, 1, SizeText(e.nSize));
    m_list.SetItemText(row, 2, CreationTimeText(e));
    m_list.SetItemText(row, 3, e.strFilePath);
}

void CDataFileNew::FillFileList(const std::wstring& folder)
{
    // Without a project nothing is listed, never another project's files.
    m_paths = ScanDataFolder(folder);
    // m_paths stays in scan order while the rows are sorted, so a row number is not an index into
    // it.
    std::vector<DataFileEntry> entries;
    for (const std::wstring& path : m_paths)
        entries.push_back(ReadDataFileEntry(path));
    SortByCreationTime(entries);
    m_list.DeleteAllItems();
    // Drawing is off while rows are added, so the list does not repaint for each one; Invalidate
    // then asks for a single repaint.
    m_list.SetRedraw(FALSE);
    for (const DataFileEntry& e : entries)
        AddRow(e);
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
    // The last row is the newest file, so the list opens scrolled to it.
    if (m_list.GetItemCount() > 0)
        m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.SetFocus();
}

bool CDataFileNew::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == kViewRefreshMessage) {
        // Other lParam values are also answered with 0 and do not reach the base class.
        if (lParam == 4)
            Refresh();
        result = 0;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}

void CDataFileNew::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
    // Activation can arrive before the list control is bound, and Refresh would then work on a
    // list without a window.
    if (activate && m_list.GetSafeHwnd())
        Refresh();
}

void CDataFileNew::Refresh()
{
    UpdateData(TRUE);
    // Rebuilding deletes all rows, so any selection is lost.
    RefreshList();
    m_strCurrentFile = CurrentFileText();
    UpdateData(FALSE);
}

BOOL CDataFileNew::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kNew: OnNew(); return TRUE;
        case kDelete: OnDelete(); return TRUE;
        case kSetCurrent: OnSetCurrent(); return TRUE;
        default: break;
        }
    }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CDataFileNew::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kList) && hdr->code == NM_DBLCLK) {
        // Acts on the selected rows, as the button does, and not on the row named in the
        // notification.
        OnSetCurrent();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CFormView::OnNotify(wParam, lParam, result);
}

void CDataFileNew::OnNew()
{
    IDataScreenHost* host = DataScreenHost();
    if (!host)
        return;
    CProject& project = host->Project();
    CDataFileNewDataFileNameDlg dlg(project.strDataFolder, this);
    if (dlg.DoModal() != IDOK)
        return;
    const std::wstring name = Trimmed(dlg.m_strName) + L".sog";
    // When the host refuses, the page keeps its old current file and no row is added.
    if (!host->NewDataFile(name)) {
        UpdateData(FALSE);
        return;
    }
    const std::wstring path = project.strDataFolder + L"\\" + name;
    // The file has just been created, so appending it keeps the list oldest first without a new
    // scan.
    AddRow(ReadDataFileEntry(path));
    m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.SetFocus();
    m_strCurrentFile = NormalizeDevicePath(path);
    UpdateData(FALSE);
    MessageBoxW(GetSafeHwnd(), LoadStringW(kStrCreated), LoadStringW(kStrTip), MB_OK | MB_ICONINFORMATION);
}

void CDataFileNew::OnDelete()
{
    const CProject* project = OpenProject();
    // The row number advances only past rows that stay. With rows 1 and 2 of four selected,
    // deleting row 1 moves the old row 2 to 1, and the next pass tests it there. The count is read
    // again each time because it shrinks.
    for (int row = 0; row < m_list.GetItemCount();) {
        if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) {
            ++row;
            continue;
        }
        const std::wstring name = m_list.GetItemText(row, 0);
        // The open data file stays: its records are in memory and would come back.
        if (project && CompareNoCase(name, project->info.strDataFileName) == 0) {
            MessageBoxW(GetSafeHwnd(), LoadStringW(kStrIsCurrentFile), kWarning, MB_OK | MB_ICONWARNING);
            ++row;
            continue;
        }
        if (MessageBoxW(GetSafeHwnd(), LoadStringW(kStrAskDelete) + name + L"?", kWarning,
                        MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            ++row;
            continue;
        }
        // Column 3 holds the full path. The row goes only when the file was really deleted.
        if (DeleteFileW(m_list.GetItemText(row, 3)))
            m_list.DeleteItem(row);  // the next row moves into its place
        else
            ++row;
    }
}

void CDataFileNew::OnSetCurrent()
{
    IDataScreenHost* host = DataScreenHost();
    if (!host)
        return;
    CProject& project = host->Project();
    UpdateData(TRUE);
    // Each selected row is asked about in turn, so if several are accepted and open, the last one
    // ends up current.
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        std::wstring name = m_list.GetItemText(row, 0);
        if (MessageBoxW(GetSafeHwnd(), LoadStringW(kStrAskCurrent) + name + L"?", kWarning,
                        MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            continue;
        Trim(name);
        if (name.empty() || name == project.info.strDataFileName)
            continue;
        if (!host->OpenDataFile(name)) {
            MessageBoxW(GetSafeHwnd(),
                        FormatW(L"%s%s%s!", LoadStringW(kStrOpenDataFile).c_str(), name.c_str(),
                                LoadStringW(kStrFailed).c_str()),
                        LoadStringW(kStrError), MB_OK | MB_ICONERROR);
            // Store, static file, page and project file name the same file again.
            host->OpenDataFile(project.info.strDataFileName);
            continue;
        }
        m_strCurrentFile = project.strDataFolder + L"\\" + name;
        UpdateData(FALSE);
        // The project keeps the old name until the new file has opened, because the failure branch
        // above reopens by that name. StoreInfo follows so that it saves the new one.
        project.info.strDataFileName = name;
        project.StoreInfo();
    }
}

void CDataFileNewDataFileNameDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kName, m_strName); }

// Does not end the dialog: the focus returns to the name field for another try.
void CDataFileNewDataFileNameDlg::RefuseWith(const std::wstring& text, const std::wstring& caption, UINT icon)
{
    MessageBoxW(GetSafeHwnd(), text, caption, MB_OK | icon);
    GotoDlgCtrl(GetDlgItem(kName));
}

// The checks run in order: empty, disallowed, too long, already present. The first failure shows
// its message and leaves the dialog open.
void CDataFileNewDataFileNameDlg::OnOK()
{
    UpdateData(TRUE);
    const std::wstring name = Trimmed(m_strName);
    if (name.empty())
        return RefuseWith(LoadStringW(kStrNameEmpty), LoadStringW(kStrError), MB_ICONINFORMATION);
    if (!IsSafeName(name)) {
        Refuse(kName, kStrBadName);
        return;
    }
    const std::wstring path = m_strDataFolder + L"\\" + name + L".sog";
    // The limit covers the whole path: a 20-character folder and a 10-character name make 20 + 1 +
    // 10 + 4 = 35.
    if (path.size() > kMaxPathChars) {
        Refuse(kName, kStrNameTooLong);
        return;
    }
    // Any valid attributes mean the name is taken, by a folder as well as by a file.
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return RefuseWith(name + L".sog\r\n" + LoadStringW(kStrDataFileExists), kWarning, MB_ICONWARNING);
    // The caller receives the trimmed name that passed the checks, without the extension.
    m_strName = name;
    EndDialog(IDOK);
}
