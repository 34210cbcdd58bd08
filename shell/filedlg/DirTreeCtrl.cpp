/*
 * Fills a tree control from the file system one folder at a time. Init inserts the top item and
 * its content; each subfolder starts with one empty child, which gives it an expand button. When a
 * folder opens or closes, the control's own notification arrives in OnChildNotify, and
 * RefillFolder reads the content or puts the empty child back. Paths are not stored with the
 * items: GetFullPath rebuilds them from the item texts, and ExpandToPath walks the same texts
 * downwards.
 */
#include "shell/filedlg/DirTreeCtrl.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/StringUtil.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/UiDefs.h"
#include "platform/ui/WaitCursor.h"
#include "shell/filedlg/ShellFileInfo.h"

#include <algorithm>

namespace {
bool EndsWithSlash(const std::wstring& s) { return !s.empty() && s.back() == L'\\'; }

std::wstring LastChars(const std::wstring& s, size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

// Ascending without regard to case; equal names keep their order.
void SortNoCase(std::vector<FileEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileEntry& a, const FileEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
}
} // namespace

std::wstring GetLastPathComponent(const std::wstring& path)
{
    std::wstring p = path;
    if (EndsWithSlash(p))
        p.pop_back();
    const size_t slash = p.rfind(L'\\');
    // A path without a backslash comes back whole. Only one trailing backslash has been removed
    // before the search.
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

CDirTreeCtrl::~CDirTreeCtrl()
{
    // The list is the shell's: let go of it, never destroy it.
    m_imageList = 0;
}

bool CDirTreeCtrl::AttachSystemImageList()
{
    m_imageList = 0;
    SHFILEINFOW info;
    // With SHGFI_SYSICONINDEX the return value is the handle of the shell's image list itself. The
    // icon indexes that InsertPathItem gets later refer to this list.
    const auto handle = SHGetFileInfoW(L"\\", 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (!handle) {
        m_strError = L"Cannot retrieve the Handle of SystemImageList!";
        return false;
    }
    m_imageList = static_cast<HIMAGELIST>(handle);
    if (!m_imageList) {
        m_strError = L"Cannot Attach SystemImageList-Handle";
        return false;
    }
    SetImageList(m_imageList, TVSIL_NORMAL);
    return true;
}

bool CDirTreeCtrl::Init(const std::wstring& root, bool showFiles)
{
    // The item texts are the parts of the paths, so a label edited by the user would make
    // GetFullPath name something else.
    if (GetStyle() & TVS_EDITLABELS)
        ModifyStyle(TVS_EDITLABELS, 0);
    DeleteAllItems();
    if (!AttachSystemImageList())
        return false;
    // Has to be set before FillFolder, which reads it. Patterns count from the first listing only
    // if they were added before this call.
    m_bShowFiles = showFiles;
    m_strRoot = root;
    if (!EndsWithSlash(m_strRoot))
        m_strRoot += L"\\";
    // The top item has no attributes from a listing, so the shell is asked to look at the path
    // itself.
    if (HTREEITEM top = InsertPathItem(m_strRoot, TVI_ROOT, INVALID_FILE_ATTRIBUTES))
        FillFolder(top, m_strRoot);
    return true;
}

std::wstring CDirTreeCtrl::GetFilterText() const
{
    if (m_filters.empty())
        return L"";
    std::wstring text = L"(";
    for (size_t i = 0; i < m_filters.size(); ++i)
        text += (i ? L";" : L"") + m_filters[i];
    return text + L")";
}

// Returns 0 and sets the error text when the shell knows nothing about the path; no item is
// inserted then.
HTREEITEM CDirTreeCtrl::InsertPathItem(const std::wstring& path, HTREEITEM parent, DWORD attributes)
{
    std::wstring copy = path;
    if (!EndsWithSlash(copy))
        copy += L"\\";
    const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | (attributes != INVALID_FILE_ATTRIBUTES ? SHGFI_USEFILEATTRIBUTES : 0);
    int images[2] = {0, 0};
    for (int& image : images) {
        SHFILEINFOW info;
        if (!SHGetFileInfoW(copy, attributes, &info, flags)) {
            m_strError = L"Error Gettting SystemFileInfo!";
            return 0;
        }
        // SHGFI_ICON hands over an icon that the caller must destroy. Only its index in the
        // shell's list is kept.
        DestroyIcon(info.hIcon);
        image = info.iIcon;
    }
    copy.pop_back();
    // The top item keeps its whole path, such as "\Storage Card", and the device root becomes an
    // empty text. Items below carry just their last component.
    const std::wstring text = parent == TVI_ROOT ? copy : GetLastPathComponent(copy);
    return InsertItem(text, images[0], images[1], parent, TVI_LAST);
}

bool CDirTreeCtrl::Matches(const std::wstring& name) const
{
    // Without patterns every file is listed; "*.*" first means every file too.
    if (m_filters.empty() || m_filters.front() == L"*.*")
        return true;
    // Only the last three characters are compared, without regard to case: "*.txt" accepts
    // "Notes.TXT" because "txt" equals "TXT".
    const std::wstring tail = LastChars(name, 3);
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [&](const std::wstring& p) { return CompareNoCase(tail, LastChars(p, 3)) == 0; });
}

void CDirTreeCtrl::FillFolder(HTREEITEM parent, const std::wstring& folder)
{
    std::wstring base = folder;
    if (!EndsWithSlash(base))
        base += L"\\";
    std::vector<FileEntry> folders, files;
    // Patterns apply to files alone; folders are kept whatever their name. Two lists let all
    // folders stand before the files, each group sorted by itself.
    for (FileEntry& e : FindFiles(base, L"*.*")) {
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(std::move(e));
        else if (Matches(e.name))
            files.push_back(std::move(e));
    }
    CWaitCursor wait;
    // Stops the control from repainting after each insertion; it must be switched on again below,
    // or the tree would no longer update on screen.
    SetRedraw(FALSE);
    SortNoCase(folders);
    for (const FileEntry& f : folders)
        if (HTREEITEM item = InsertPathItem(base + f.name, parent, f.attributes))
            InsertItem(L"", item);  // the expand button until the folder is opened
    if (m_bShowFiles) {
        SortNoCase(files);
        for (const FileEntry& f : files)
            InsertPathItem(base + f.name, parent, f.attributes);
    }
    SetRedraw(TRUE);
    Invalidate();
}

void CDirTreeCtrl::DeleteChildren(HTREEITEM item)
{
    // Asks for the first child anew each time, since a deleted item can't lead to its next
    // sibling.
    while (HTREEITEM child = GetChildItem(item))
        DeleteItem(child);
}

void CDirTreeCtrl::RefillFolder(HTREEITEM item, UINT action)
{
    if (action == TVE_EXPAND) {
        // Removes the empty child, or old content, before reading; otherwise it would stand among
        // the real entries.
        DeleteChildren(item);
        FillFolder(item, GetFullPath(item));
        return;
    }
    // Collapsed: drop the content (in one go, however many files it had) and
    // leave the placeholder, so the next opening reads the folder again.
    Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    DeleteChildren(item);
    InsertItem(L"", item);
}

BOOL CDirTreeCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->hwndFrom == GetSafeHwnd() && hdr->code == TVN_ITEMEXPANDED) {
            const auto* nm = reinterpret_cast<const NMTREEVIEW*>(lParam);
            const HTREEITEM item = nm->itemNew.hItem;
            // The notification comes after the change, so the item's own state tells whether the
            // folder is now open or closed.
            const bool expanded = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
            RefillFolder(item, expanded ? TVE_EXPAND : TVE_COLLAPSE);
            if (result)
                *result = 0;
            return FALSE;  // the dialog may still look at it
        }
    }
    return CTreeCtrl::OnChildNotify(msg, wParam, lParam, result);
}

std::wstring CDirTreeCtrl::GetFullPath(HTREEITEM item) const
{
    std::wstring path;
    // Climbs to the top and puts each text in front. For "a.txt" in "Docs" on the device root the
    // path grows from "a.txt\" to "Docs\a.txt\" and "\Docs\a.txt\"; the last backslash is then
    // cut.
    for (HTREEITEM h = item; h; h = GetParentItem(h))
        path = GetItemText(h) + L"\\" + path;
    if (EndsWithSlash(path))
        path.pop_back();
    return path;
}

HTREEITEM CDirTreeCtrl::FindChildItem(HTREEITEM parent, const std::wstring& upperName) const
{
    // Only the item text is converted here, so the caller must pass the name in upper case.
    for (HTREEITEM h = GetChildItem(parent); h; h = GetNextSiblingItem(h))
        if (ToUpper(GetItemText(h)) == upperName)
            return h;
    return 0;
}

bool CDirTreeCtrl::ExpandToPath(const std::wstring& givenPath)
{
    if (GetFileAttributesW(givenPath.empty() ? L"\\" : givenPath) == INVALID_FILE_ATTRIBUTES)
        return false;
    // Upper case suits FindChildItem, and the closing backslash makes the loop below see the last
    // component too.
    std::wstring path = ToUpper(givenPath);
    if (!EndsWithSlash(path))
        path += L"\\";
    HTREEITEM current = TVI_ROOT;
    size_t start = 0;
    const HTREEITEM top = GetRootItem();
    const std::wstring topText = ToUpper(GetItemText(top));
    if (topText.find(L'\\') != std::wstring::npos) {
        // A root other than the device root: its whole text is the first step.
        if (path.compare(0, topText.size(), topText) != 0)
            return false;
        current = top;
        start = topText.size();
        if (start < path.size() && path[start] == L'\\')
            ++start;
        Expand(top, TVE_EXPAND);
    }
    // For a tree with its own root the top item is already a result, so a path equal to that root
    // selects it without any step.
    HTREEITEM last = current == TVI_ROOT ? 0 : current;
    bool found = true;
    SetRedraw(FALSE);
    for (size_t slash = path.find(L'\\', start); slash != std::wstring::npos; slash = path.find(L'\\', start)) {
        const std::wstring component = path.substr(start, slash - start);
        start = slash + 1;
        // "\Docs\Maps" splits into "", "DOCS" and "MAPS". The empty first part is looked up at the
        // top level, where the device root has an empty text; the others are looked up below the
        // item found before.
        const HTREEITEM parent = component.empty() || component.find(L'\\') != std::wstring::npos ? TVI_ROOT : current;
        const HTREEITEM item = FindChildItem(parent, component);
        if (!item) {
            found = false;
            break;
        }
        // The control sends expand notifications only while this flag is clear. TVE_COLLAPSERESET
        // clears it, so that the Expand below leads to a fresh reading.
        if (GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) {
            // Read it again with the current patterns.
            Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            DeleteChildren(item);
            InsertItem(L"", item);
        }
        // The notification is handled before this call returns, so the folder's real content is
        // there when the next component is searched.
        Expand(item, TVE_EXPAND);
        current = last = item;
    }
    // When a part is missing the selection stays as it was, but the folders opened on the way
    // remain open.
    if (found && last)
        SelectItem(last);
    SetRedraw(TRUE);
    Invalidate();
    return found && last;
}
