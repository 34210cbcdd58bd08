/*
 * Turns a class name into a new window object. CreateControlObject compares the built-in control
 * names first, ignoring case, and only then asks FromName for an exact match in the registry that
 * RegisterRuntimeClass fills. One mutex guards each access to that shared map.
 */
#include "platform/ui/RuntimeClass.h"

#include "platform/base/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/Static.h"
#include "platform/ui/TreeCtrl.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// Callers hold g_mutex while they use the returned map. The transparent comparator std::less<>
// lets find take a wstring_view without building a string.
std::map<std::wstring, const CRuntimeClass*, std::less<>>& Registry()
{
    // Never deleted, so the map stays usable while other statics are destroyed at exit.
    static auto* r = new std::map<std::wstring, const CRuntimeClass*, std::less<>>;
    return *r;
}

} // namespace

const CRuntimeClass* CRuntimeClass::FromName(std::wstring_view name)
{
    std::lock_guard lock(g_mutex);
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

void RegisterRuntimeClass(const CRuntimeClass& rc)
{
    if (!rc.m_lpszClassName)
        return;
    std::lock_guard lock(g_mutex);
    // The name is copied into the key, but only the address of rc is kept.
    Registry()[rc.m_lpszClassName] = &rc;
}

std::unique_ptr<CWnd> CreateControlObject(std::wstring_view name)
{
    if (EqualNoCase(name, L"STATIC"))
        return std::make_unique<CStatic>();
    if (EqualNoCase(name, L"BUTTON"))
        return std::make_unique<CButton>();
    if (EqualNoCase(name, L"EDIT"))
        return std::make_unique<CEdit>();
    if (EqualNoCase(name, L"COMBOBOX"))
        return std::make_unique<CComboBox>();
    if (EqualNoCase(name, L"LISTBOX"))
        return std::make_unique<CListBox>();
    if (EqualNoCase(name, L"SysListView32"))
        return std::make_unique<CListCtrl>();
    if (EqualNoCase(name, L"SysTreeView32"))
        return std::make_unique<CTreeCtrl>();
    if (EqualNoCase(name, L"msctls_progress32"))
        return std::make_unique<CProgressCtrl>();
    if (EqualNoCase(name, L"SysDateTimePick32"))
        return std::make_unique<CDateTimeCtrl>();
    if (EqualNoCase(name, L"SCROLLBAR"))
        return std::make_unique<CScrollBar>();
    // FromName has released the lock before CreateObject runs, so a constructor may use the
    // registry itself.
    if (const CRuntimeClass* rc = CRuntimeClass::FromName(name))
        return std::unique_ptr<CWnd>(rc->CreateObject());
    return nullptr;
}
