/*
 * Runs a modal dialog that picks an existing file or composes a path to save to. The tree
 * selection drives the state: OnNotify passes each selection change to OnSelchangedTree, which
 * stores the path in m_strPath and mirrors a file's name into the edit box. OnOK then checks that
 * path as it is in open mode, or combines its folder with the typed name in save mode. GetPathName
 * therefore holds the final answer only after IDOK, since m_strPath also follows selections in
 * between. The filters, modes and extension have to be set before DoModal, because OnInitDialog
 * reads them to fill the controls.
 */
#include "shell/filedlg/FileDlg.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/UiDefs.h"

namespace {
constexpr UINT kStrBadFileName = 640;

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path)
{
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

bool IsValidSaveName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

void CFileDlg::AddFilter(const std::wstring& pattern)
{
    // Kept here as well as in the tree, because OnSelchangeType empties the tree's filters and
    // refills them from this list.
    m_filters.push_back(pattern);
    m_tree.AddFilter(pattern);
}

void CFileDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kTree, m_tree);
    DDX_Control(dx, kName, m_nameEdit);
    DDX_Control(dx, kType, m_type);
    DDX_Text(dx, kName, m_strName);
}

BOOL CFileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree.Init(L"", true);
    if (HTREEITEM top = m_tree.GetRootItem())
        m_tree.Expand(top, TVE_EXPAND);
    m_type.ResetContent();
    // The order of the entries matters: OnSelchangeType takes index 1 to mean all files.
    m_type.AddString(LoadStringOr(8150, L"Data Files") + m_tree.GetFilterText());
    if (m_bAllFiles)
        m_type.AddString(LoadStringOr(8151, L"All Files(*.*)"));
    m_type.SetCurSel(0);
    // The name can be typed only when saving; in open mode the box just shows the selected file.
    m_nameEdit.EnableWindow(m_bSaveMode);
    if (m_bSaveMode) {
        const std::wstring save = LoadStringOr(8152, L"Save");
        SetWindowText(save);
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->SetWindowText(save);
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CFileDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<uintptr_t>(kTree) && hdr->code == TVN_SELCHANGED) {
        OnSelchangedTree(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.hItem);
        if (result)
            *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kType && HIWORD(wParam) == CBN_SELCHANGE) {
        OnSelchangeType();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CFileDlg::OnSelchangedTree(HTREEITEM item)
{
    UpdateData(TRUE);
    m_strPath = m_tree.GetFullPath(item);
    // An empty path stands for the device root and is tested as "\". Choosing the file \Data\a.txt
    // shows its item text as the name, while a folder, the root or no item clears the box.
    if (item && !IsFolder(m_strPath.empty() ? L"\\" : m_strPath) && !m_strPath.empty())
        m_strName = m_tree.GetItemText(item);
    else
        m_strName.clear();
    UpdateData(FALSE);
}

void CFileDlg::OnSelchangeType()
{
    m_tree.ClearFilters();
    if (m_bAllFiles && m_type.GetCurSel() == 1) {
        m_tree.AddFilter(L"*.*");
    } else {
        for (const std::wstring& f : m_filters)
            m_tree.AddFilter(f);
    }
    // The selection's path is opened again after the filters change.
    m_tree.ExpandToPath(m_strPath.empty() ? L"\\" : m_strPath);
}

void CFileDlg::OnOK()
{
    UpdateData(TRUE);
    if (!m_bSaveMode) {
        // Only an existing file is an answer; a folder or nothing keeps the dialog open.
        if (!IsFile(m_strPath))
            return;
        EndDialog(IDOK);
        return;
    }
    std::wstring name = m_strName;
    if (name.empty())
        return;
    if (!IsValidSaveName(name)) {
        MessageBoxW(GetSafeHwnd(),
                    LoadStringOr(kStrBadFileName, L"A File Name Cannot Contain \\ / : * ? \" < > |, Please Input Again!"),
                    L"Warning", MB_OK | MB_ICONWARNING);
        GotoDlgCtrl(&m_nameEdit);
        return;
    }
    // With ".txt", "job" becomes "job.txt" and "JOB.TXT" stays as typed. The length test comes
    // first because name.size() - n is unsigned and would wrap for a shorter name.
    const size_t n = m_strDefaultExt.size();
    if (name.size() < n || CompareNoCase(std::wstring_view(name).substr(name.size() - n), m_strDefaultExt) != 0)
        name += m_strDefaultExt;
    // A selected file only supplies its folder: \Data\a.txt with the name b.txt gives \Data\b.txt.
    // A selected folder is extended, and the empty root path becomes \b.txt.
    if (IsFile(m_strPath)) {
        const size_t slash = m_strPath.rfind(L'\\');
        m_strPath = m_strPath.substr(0, slash + 1) + name;
    } else {
        m_strPath += L"\\" + name;
    }
    EndDialog(IDOK);
}
