// Folder tree of the device: folders, and below them the files that match the
// filter patterns. Folders are read when they are opened, every time, so the
// tree always shows what is stored now.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/ui/TreeCtrl.h"

#include <string>
#include <vector>

class CDirTreeCtrl : public CTreeCtrl {
public:
    CDirTreeCtrl() = default;
    ~CDirTreeCtrl() override;

    // Lists `root` ("" or "\" for the whole device) as the single top item.
    // False, with the tree empty, when the shell's image list cannot be had.
    bool Init(const std::wstring& root, bool showFiles);
    void AddFilter(const std::wstring& pattern) { m_filters.push_back(pattern); }
    void ClearFilters() { m_filters.clear(); }
    const std::vector<std::wstring>& Filters() const { return m_filters; }
    // "(" + the patterns joined by ";" + ")"; empty without patterns.
    std::wstring GetFilterText() const;
    // Device path of an item, without a trailing "\" (the device root's top item gives "").
    std::wstring GetFullPath(HTREEITEM item) const;
    // Opens the folders down to `path` and selects its item; false when a part is missing.
    bool ExpandToPath(const std::wstring& path);
    const std::wstring& LastErrorText() const { return m_strError; }
    const std::wstring& Root() const { return m_strRoot; }

protected:
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    bool AttachSystemImageList();
    // `attributes` from the folder listing spares the shell a lookup; INVALID_FILE_ATTRIBUTES asks it.
    HTREEITEM InsertPathItem(const std::wstring& path, HTREEITEM parent, DWORD attributes);
    void FillFolder(HTREEITEM parent, const std::wstring& folder);
    void RefillFolder(HTREEITEM item, UINT action);
    void DeleteChildren(HTREEITEM item);
    HTREEITEM FindChildItem(HTREEITEM parent, const std::wstring& upperName) const;
    bool Matches(const std::wstring& name) const;

    bool m_bShowFiles = false;
    std::wstring m_strError;
    HIMAGELIST m_imageList = 0;  // the shell's, never ours to destroy
    std::wstring m_strRoot;
    std::vector<std::wstring> m_filters;
};

// "\a\b\" -> "b"; "\a\b.txt" -> "b.txt".
std::wstring GetLastPathComponent(const std::wstring& path);
