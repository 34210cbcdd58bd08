/*
 * Keeps menus in a global table of nodes keyed by handle, with CMenu objects as thin fronts that
 * hold a handle and look the node up under g_mutex on each access. Loading or creating a menu adds
 * a node, and destroying it removes the node together with its sub-menus. To show a pop-up, the
 * owner first updates the items, a copy of them is taken under the lock, and then either the test
 * hook or a window run by a modal loop yields the chosen id. That id is returned or posted to the
 * owner, with 0 standing for a cancel.
 */
#include "platform/ui/Menu.h"

#include "platform/base/Resources.h"
#include "platform/gdi/Display.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/ResourceData.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct MenuNode;
struct MenuEntry {
    UINT flags = 0;
    UINT id = 0;
    std::wstring text;
    // Zero for an entry without a sub-menu. Destroy and FindEntry follow a nonzero handle whatever
    // the flags say.
    HMENU sub = 0;
};
struct MenuNode {
    std::vector<MenuEntry> entries;
    std::unique_ptr<CMenu> wrapper;  // the object FromHandle hands out for menus nobody else holds
    // The CMenu that loaded or created this menu, not owned by the node. FromHandle prefers it to
    // the wrapper, so callers get back the very object that holds the menu.
    CMenu* object = nullptr;
};

// Guards the table, its nodes and g_next. It is not recursive, so code holding it must not call
// NewMenu, Destroy, FromHandle or a CMenu method that locks, nor let a wrapper be destroyed.
std::mutex g_mutex;
std::map<HMENU, std::unique_ptr<MenuNode>>& Menus()
{
    // Allocated once and not freed, so a static CMenu destroyed at program exit still finds a live
    // map.
    static auto* m = new std::map<HMENU, std::unique_ptr<MenuNode>>;
    return *m;
}
// Starts at 1 because 0 means no menu. Handles count upwards and are not recycled, so the handle
// of a destroyed menu finds no node.
HMENU g_next = 1;

// The caller must hold g_mutex, and may use the returned pointer only until it releases the lock,
// since Destroy can then remove the node.
MenuNode* Node(HMENU h)
{
    auto it = Menus().find(h);
    return it == Menus().end() ? nullptr : it->second.get();
}

HMENU NewMenu()
{
    std::lock_guard lock(g_mutex);
    const HMENU h = g_next++;
    Menus()[h] = std::make_unique<MenuNode>();
    return h;
}

// Removes a menu and, recursively, its sub-menus. An unknown handle is ignored, so a sub-menu
// already destroyed through its own object does no harm here.
void Destroy(HMENU h)
{
    std::vector<HMENU> subs;
    // Declared outside the locked block so that the node dies after the lock is released: its
    // wrapper's destructor takes g_mutex too and would deadlock otherwise.
    std::unique_ptr<MenuNode> node;
    {
        std::lock_guard lock(g_mutex);
        auto it = Menus().find(h);
        if (it == Menus().end())
            return;
        node = std::move(it->second);
        Menus().erase(it);
        for (auto& e : node->entries)
            if (e.sub)
                subs.push_back(e.sub);
    }
    // Handles were collected first because each recursive call takes the lock itself.
    for (HMENU s : subs)
        Destroy(s);
}

HMENU BuildFrom(const MenuItemData* items, UINT count)
{
    const HMENU h = NewMenu();
    for (UINT i = 0; i < count; ++i) {
        MenuEntry e;
        e.flags = items[i].flags;
        e.id = items[i].id;
        e.text = items[i].text ? items[i].text : L"";
        // The sub-menu is built before the lock is taken below, since BuildFrom locks for itself.
        // The resource's children become nodes of their own, linked by handle.
        if (items[i].flags & MF_POPUP)
            e.sub = BuildFrom(items[i].children, items[i].childCount);
        std::lock_guard lock(g_mutex);
        Node(h)->entries.push_back(std::move(e));
    }
    return h;
}

// Under the lock: the entry for an id (searching sub-menus) or a position.
MenuEntry* FindEntry(HMENU h, UINT item, UINT flags)
{
    MenuNode* n = Node(h);
    if (!n)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < n->entries.size() ? &n->entries[item] : nullptr;
    // Depth-first search where the first match wins. Separators and sub-menu entries are never
    // matched by id, but sub-menus are searched. A position, handled above, refers to this menu
    // alone.
    for (auto& e : n->entries) {
        if (!(e.flags & MF_POPUP) && !(e.flags & MF_SEPARATOR) && e.id == item)
            return &e;
        if (e.sub)
            if (MenuEntry* found = FindEntry(e.sub, item, flags))
                return found;
    }
    return nullptr;
}

PopupMenuHook& Hook()
{
    static PopupMenuHook hook;
    return hook;
}

HWND g_openPopup = 0;

constexpr int kItemHeight = 26;
constexpr int kSeparatorHeight = 8;

// The shown pop-up: a top-level window holding the stylus until an item is chosen or a tap lands outside.
class PopupMenuWnd : public CWnd {
public:
    explicit PopupMenuWnd(std::vector<PopupMenuItem> items) : items_(std::move(items)) {}
    bool done = false;
    UINT chosen = 0;

    // Gives the window size using the same font and row heights as OnPaint. Height starts at 4 for
    // the 2-pixel borders: three items and one separator give 4 + 3 * 26 + 8 = 90. The 40 added to
    // the text width covers the check mark column on the left and the margin on the right.
    static SIZE Measure(const std::vector<PopupMenuItem>& items)
    {
        HDC dc = CreateCompatibleDC(0);
        DC* d = DcFromHandle(dc);
        d->SelectObject(GetStockObject(SYSTEM_FONT));
        int w = 60, h = 4;
        for (const auto& it : items) {
            h += it.separator ? kSeparatorHeight : kItemHeight;
            w = std::max(w, TextWidth(*d, it.text) + 40);
        }
        DeleteDC(dc);
        return SIZE{std::min(w, kScreenWidth), h};
    }

protected:
    // Reports the background as erased, because OnPaint fills the whole client area itself.
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnPaint() override
    {
        CPaintDC paint(this);
        DC& dc = *paint;
        RECT r{};
        GetClientRect(&r);
        dc.SelectObject(GetStockObject(SYSTEM_FONT));
        dc.FillSolidRect(&r, GetSysColor(COLOR_MENU));
        DrawEdge3d(dc, r, false);
        // Rows start 2 pixels down, below the edge. ItemAt must use the same start and heights, or
        // taps would land on the wrong row.
        int y = 2;
        for (size_t i = 0; i < items_.size(); ++i) {
            const PopupMenuItem& it = items_[i];
            if (it.separator) {
                RECT a{4, y + 3, r.right - 4, y + 4}, b{4, y + 4, r.right - 4, y + 5};
                dc.FillSolidRect(&a, GetSysColor(COLOR_BTNSHADOW));
                dc.FillSolidRect(&b, GetSysColor(COLOR_BTNHIGHLIGHT));
                y += kSeparatorHeight;
                continue;
            }
            RECT row{2, y, r.right - 2, y + kItemHeight};
            const bool lit = static_cast<int>(i) == highlight_;
            if (lit)
                dc.FillSolidRect(&row, GetSysColor(COLOR_HIGHLIGHT));
            if (it.checked)
                DrawCheckMark(dc, RECT{6, y + 6, 19, y + 19}, true, it.enabled);
            DrawText(dc, it.text, RECT{24, row.top, row.right - 4, row.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                     GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : it.enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
            if (it.popup)
                DrawDownTriangle(dc, row.right - 10, row.top + 10, 4, GetSysColor(COLOR_MENUTEXT));
            y += kItemHeight;
        }
    }
    void OnLButtonDown(UINT, POINT pt) override
    {
        RECT r{};
        GetClientRect(&r);
        if (!PtInRect(r, pt)) {
            done = true;  // a tap outside cancels
            return;
        }
        // Only remembers the row, or -1 on the border; the choice is made when the stylus lifts.
        pressed_ = ItemAt(pt.y);
    }
    // Escape closes the menu; the arrows move the highlight over the items that
    // can be chosen and Enter chooses the highlighted one.
    void OnKeyDown(UINT vk, UINT, UINT) override
    {
        if (vk == VK_ESCAPE) {
            done = true;
        } else if (vk == VK_UP || vk == VK_DOWN) {
            const int n = static_cast<int>(items_.size());
            for (int step = 1; step <= n; ++step) {
                // Adding n - step walks upwards without going negative, and the modulo wraps
                // round. With three items and no highlight, Down gives (-1 + 1 + 3) % 3 = 0, the
                // first, and Up gives (0 + 2 + 3) % 3 = 2, the last. The loop reaches the current
                // item again at step n, so a lone choosable item keeps the highlight.
                const int i = ((highlight_ < 0 ? (vk == VK_DOWN ? -1 : 0) : highlight_) +
                               (vk == VK_DOWN ? step : n - step) + n) % n;
                if (Choosable(items_[static_cast<size_t>(i)])) {
                    highlight_ = i;
                    Invalidate();
                    break;
                }
            }
        } else if (vk == VK_RETURN && highlight_ >= 0) {
            // No Choosable test is needed, as the arrows put the highlight only on items that pass
            // it. Enter without a highlight does nothing.
            chosen = items_[static_cast<size_t>(highlight_)].id;
            done = true;
        }
    }
    void OnLButtonUp(UINT, POINT pt) override
    {
        RECT r{};
        GetClientRect(&r);
        const int index = PtInRect(r, pt) ? ItemAt(pt.y) : -1;
        // Press and release must fall on the same row; sliding off leaves the menu open. The test
        // for index >= 0 matters because -1 would equal an unset pressed_, as when the release
        // belongs to a press made before the menu opened.
        if (index >= 0 && index == pressed_) {
            const auto& it = items_[static_cast<size_t>(index)];
            if (Choosable(it)) {
                chosen = it.id;
                done = true;
            }
        }
        pressed_ = -1;
    }

private:
    static bool Choosable(const PopupMenuItem& it) { return it.enabled && !it.separator && !it.popup; }
    // Walks the rows from the top as OnPaint does. With two plain items, y = 30 falls in 28 to 53
    // and gives index 1; the borders give -1.
    int ItemAt(int y) const
    {
        int top = 2;
        for (size_t i = 0; i < items_.size(); ++i) {
            const int h = items_[i].separator ? kSeparatorHeight : kItemHeight;
            if (y >= top && y < top + h)
                return static_cast<int>(i);
            top += h;
        }
        return -1;
    }
    std::vector<PopupMenuItem> items_;
    int pressed_ = -1;
    int highlight_ = -1;
};

} // namespace

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook)
{
    // Hands back the previous hook so the caller can restore it later.
    PopupMenuHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

CWnd* OpenPopupMenuWindow() { return CWnd::FromHandle(g_openPopup); }

CMenu::CMenu() = default;

// An owning object destroys the menu with it. A non-owning one only withdraws its back pointer; a
// wrapper freed by Destroy finds its node already out of the table and touches nothing.
CMenu::~CMenu()
{
    if (m_owned)
        DestroyMenu();
    else if (m_hMenu) {
        std::lock_guard lock(g_mutex);
        if (MenuNode* n = Node(m_hMenu); n && n->object == this)
            n->object = nullptr;
    }
}

BOOL CMenu::LoadMenu(UINT resourceId)
{
    const auto* data = static_cast<const MenuData*>(FindResourceItem(RESOURCE_KIND_MENU, resourceId));
    // An object holds one menu at a time: call DestroyMenu before loading another.
    if (!data || m_hMenu)
        return FALSE;
    m_hMenu = BuildFrom(data->items, data->itemCount);
    m_owned = true;
    std::lock_guard lock(g_mutex);
    // Registers this object so that FromHandle returns it. Sub-menus are not registered and get
    // wrappers on demand.
    Node(m_hMenu)->object = this;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu)
        return FALSE;
    m_hMenu = NewMenu();
    m_owned = true;
    std::lock_guard lock(g_mutex);
    Node(m_hMenu)->object = this;
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    Destroy(m_hMenu);
    m_hMenu = 0;
    m_owned = false;
    return TRUE;
}

CMenu* CMenu::FromHandle(HMENU h)
{
    std::lock_guard lock(g_mutex);
    MenuNode* n = Node(h);
    if (!n)
        return nullptr;
    if (n->object)
        return n->object;
    // Made on first request and kept in the node, so later calls return the same pointer. Its
    // m_owned stays false, so deleting the wrapper does not destroy the menu.
    if (!n->wrapper) {
        n->wrapper = std::make_unique<CMenu>();
        n->wrapper->m_hMenu = h;
    }
    return n->wrapper.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const std::wstring& text)
{
    std::lock_guard lock(g_mutex);
    MenuNode* n = Node(m_hMenu);
    if (!n)
        return FALSE;
    MenuEntry e;
    e.flags = flags;
    e.text = text;
    // For a sub-menu the id argument carries its handle. From then on, destroying this menu
    // destroys the sub-menu as well.
    if (flags & MF_POPUP)
        e.sub = static_cast<HMENU>(id);
    else
        e.id = id;
    n->entries.push_back(std::move(e));
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    HMENU sub = 0;
    {
        std::lock_guard lock(g_mutex);
        MenuNode* n = Node(m_hMenu);
        if (!n || position < 0 || static_cast<size_t>(position) >= n->entries.size())
            return nullptr;
        sub = n->entries[static_cast<size_t>(position)].sub;
    }
    // Called after the lock is released, because FromHandle takes it again.
    return sub ? FromHandle(sub) : nullptr;
}

UINT CMenu::GetMenuItemCount() const
{
    std::lock_guard lock(g_mutex);
    MenuNode* n = Node(m_hMenu);
    return n ? static_cast<UINT>(n->entries.size()) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int position) const
{
    std::lock_guard lock(g_mutex);
    MenuNode* n = Node(m_hMenu);
    if (!n || position < 0 || static_cast<size_t>(position) >= n->entries.size())
        return static_cast<UINT>(-1);
    const MenuEntry& e = n->entries[static_cast<size_t>(position)];
    if (e.flags & MF_SEPARATOR)
        return 0;
    return (e.flags & MF_POPUP) ? static_cast<UINT>(-1) : e.id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    std::lock_guard lock(g_mutex);
    MenuEntry* e = FindEntry(m_hMenu, item, flags);
    return e ? (e->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP)) : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT item, std::wstring& text, UINT flags) const
{
    std::lock_guard lock(g_mutex);
    MenuEntry* e = FindEntry(m_hMenu, item, flags);
    // A missing item clears the caller's text and gives length 0, the same result as an item with
    // empty text.
    text = e ? e->text : L"";
    return static_cast<int>(text.size());
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    std::lock_guard lock(g_mutex);
    MenuEntry* e = FindEntry(m_hMenu, item, flags);
    if (!e)
        return static_cast<UINT>(-1);
    const UINT old = e->flags & (MF_GRAYED | MF_DISABLED);
    // Replaces just the two enable bits, so the check mark and item kind survive.
    e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags)
{
    std::lock_guard lock(g_mutex);
    MenuEntry* e = FindEntry(m_hMenu, item, flags);
    if (!e)
        return static_cast<UINT>(-1);
    const UINT old = e->flags & MF_CHECKED;
    e->flags = (e->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT newId, const std::wstring& text)
{
    std::lock_guard lock(g_mutex);
    MenuEntry* e = FindEntry(m_hMenu, item, flags);
    if (!e)
        return FALSE;
    // The one flags argument both locates the item and becomes its new flags, so the lookup bit is
    // stripped. Every old flag is replaced: a caller who wants to keep a check mark must pass it
    // again.
    e->flags = flags & ~MF_BYPOSITION;
    e->id = newId;
    e->text = text;
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    if (!m_hMenu)
        return FALSE;
    const HWND ownerHwnd = owner ? owner->GetSafeHwnd() : 0;
    // Sent synchronously before the items are copied, so the owner's changes show. The lock must
    // be free here, as handlers change the menu through methods that take it.
    if (ownerHwnd)
        ::SendMessageW(ownerHwnd, WM_INITMENUPOPUP, static_cast<WPARAM>(m_hMenu), MAKELPARAM(0, FALSE));
    PopupMenuRecord record;
    record.menu = m_hMenu;
    record.flags = flags;
    record.position = POINT{x, y};
    record.owner = ownerHwnd;
    {
        // Copies the items so that neither the hook nor the modal loop runs with the lock held.
        // Changes made to the menu while it is open do not reach the window.
        std::lock_guard lock(g_mutex);
        if (MenuNode* n = Node(m_hMenu))
            for (const auto& e : n->entries) {
                PopupMenuItem it;
                it.id = e.id;
                it.text = e.text;
                it.separator = (e.flags & MF_SEPARATOR) != 0;
                it.popup = (e.flags & MF_POPUP) != 0;
                it.enabled = !(e.flags & (MF_GRAYED | MF_DISABLED));
                it.checked = (e.flags & MF_CHECKED) != 0;
                record.items.push_back(std::move(it));
            }
    }
    UINT chosen = 0;
    std::optional<UINT> scripted;
    if (Hook()) {
        // Calls a copy, so a hook that replaces itself through SetPopupMenuHook does not destroy
        // the function being run.
        PopupMenuHook hook = Hook();
        scripted = hook(record);
    }
    if (scripted) {
        chosen = *scripted;
    } else {
        const SIZE size = PopupMenuWnd::Measure(record.items);
        int left = x, top = y;
        if (flags & TPM_RIGHTALIGN)
            left = x - size.cx;
        else if (flags & TPM_CENTERALIGN)
            left = x - size.cx / 2;
        if (flags & TPM_BOTTOMALIGN)
            top = y - size.cy;
        else if (flags & TPM_VCENTERALIGN)
            top = y - size.cy / 2;
        // Keeps the menu on the screen. The inner max stops the upper bound from falling below 0,
        // which std::clamp does not allow; a menu taller than the screen starts at the top.
        left = std::clamp(left, 0, std::max(0, kScreenWidth - static_cast<int>(size.cx)));
        top = std::clamp(top, 0, std::max(0, kScreenHeight - static_cast<int>(size.cy)));
        PopupMenuWnd popup(record.items);
        popup.CreateEx(0, L"#32768", L"", WS_POPUP | WS_VISIBLE, RECT{left, top, left + size.cx, top + size.cy},
                       nullptr, 0);
        const HWND previousCapture = ::GetCapture();
        // Capture sends stylus input outside the window here too, which is how OnLButtonDown sees
        // the tap that cancels.
        popup.SetCapture();
        // Saved and restored so that a pop-up opened from within another's loop leaves the outer
        // one recorded when it closes.
        const HWND previousPopup = g_openPopup;
        g_openPopup = popup.GetSafeHwnd();
        // Also ends if the window is destroyed from elsewhere; chosen is then still 0 unless an
        // item had been picked.
        RunModalLoop([&] { return popup.done || !popup.GetSafeHwnd(); });
        g_openPopup = previousPopup;
        // Gives capture back only if the pop-up still holds it, and only to a window that survived
        // the loop.
        if (::GetCapture() == popup.GetSafeHwnd())
            ::SetCapture(previousCapture && ::IsWindow(previousCapture) ? previousCapture : 0);
        chosen = popup.chosen;
        popup.DestroyWindow();
    }
    // A cancel returns 0, so the caller cannot tell it from a failure to show the menu.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the handler runs after this call returns. The id travels in the
    // low word of wParam, which carries 16 bits.
    if (chosen && ownerHwnd)
        ::PostMessageW(ownerHwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

void CCmdUI::Enable(BOOL on)
{
    // Addresses the item by position, so sub-menus are not searched. Without a menu the call does
    // nothing.
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(const std::wstring& text)
{
    if (!m_pMenu)
        return;
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    // ModifyMenu replaces all flags, so the grey and check state read above is passed back in to
    // survive the new text.
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID, text);
}
