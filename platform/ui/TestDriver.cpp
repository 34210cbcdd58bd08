/*
 * Simulates a person at the screen by injecting stylus and key events and pumping messages after
 * each one, so an action's effects are in place when it returns. The constructor installs hooks
 * that answer dialogs and menus from queued scripts. Those hooks run deep inside a modal loop, so
 * they only note problems in failures_, and the action that was running throws them through
 * ThrowFailures at its end. Helpers that aim at a control check first that the point can be
 * tapped; TapAt, DoubleTapAt and DragAt take raw screen points and do not.
 */
#include "platform/ui/TestDriver.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

// Searches depth first: a child is tested before its own children, and its whole subtree before
// the next sibling. With duplicate ids the first one met in that order wins.
CWnd* FindIn(HWND root, int id)
{
    for (HWND c : ::GetChildWindows(root)) {
        if (::GetDlgCtrlID(c) == id)
            if (CWnd* w = CWnd::FromHandle(c))
                return w;
        if (CWnd* w = FindIn(c, id))
            return w;
    }
    return nullptr;
}

// The middle of what shows of a window (a control may reach past its parent).
POINT CentreOf(CWnd* w)
{
    // With nothing showing, the full rectangle still yields a point, so the tappable check can
    // refuse it with a reason. A control spanning x 100 to 200 but cut off at 140 is tapped at
    // 120.
    RECT r = VisibleScreenRect(w->GetSafeHwnd());
    if (r.right <= r.left || r.bottom <= r.top)
        w->GetWindowRect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string Describe(HWND h)
{
    if (!h)
        return "nothing";
    wchar_t cls[64] = {};
    ::GetClassNameW(h, cls, 64);
    std::string text = WideToUtf8(cls);
    if (const int id = ::GetDlgCtrlID(h); id && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD))
        text += " " + std::to_string(id);
    HWND top = h;
    while (HWND p = ::GetParent(top))
        top = p;
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(top)))
        text += " in dialog " + std::to_string(dialog->GetTemplateId());
    // The caption is the top window's, not the control's, and is cut to 40 characters to keep
    // error texts short.
    const std::wstring caption = ::GetWindowTextString(top);
    if (!caption.empty())
        text += " \"" + WideToUtf8(caption.substr(0, 40)) + "\"";
    return text;
}

// Why `id` may not be picked from the pop-up menu that showed `record`; empty when it may.
std::string MenuChoiceRefusal(const PopupMenuRecord& record, UINT id)
{
    auto describe = [](const PopupMenuItem& it) { return std::to_string(it.id) + " \"" + WideToUtf8(it.text) + "\""; };
    // Items of the menu itself are decided first; sub-menus are searched only when the id is not
    // among them.
    for (const PopupMenuItem& it : record.items)
        if (!it.separator && !it.popup && it.id == id)
            return it.enabled ? "" : "menu item " + describe(it) + " is greyed in the pop-up menu that opened";
    // An item of a sub-menu is reached through its enabled parent item.
    std::function<int(CMenu*)> inSubMenus = [&](CMenu* menu) -> int {
        // Gives 1 for an item that can be picked, 0 for one that is greyed or sits directly under
        // a greyed parent, and -1 when the id is not found. Entries that open a sub-menu report
        // the id -1, so the others are skipped. The loop condition also ends the search at once
        // for a null menu.
        for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
            if (menu->GetMenuItemID(static_cast<int>(i)) != static_cast<UINT>(-1))
                continue;
            const bool open = !(menu->GetMenuState(i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
            CMenu* sub = menu->GetSubMenu(static_cast<int>(i));
            for (UINT j = 0; sub && j < sub->GetMenuItemCount(); ++j)
                if (sub->GetMenuItemID(static_cast<int>(j)) == id)
                    return open && !(sub->GetMenuState(j, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) ? 1 : 0;
            // Deeper levels are searched only through an enabled parent. An id nested further
            // below a greyed one therefore counts as not found, and the refusal says it is not in
            // the menu.
            if (const int found = open ? inSubMenus(sub) : -1; found >= 0)
                return found;
        }
        return -1;
    };
    const int sub = inSubMenus(CMenu::FromHandle(record.menu));
    if (sub == 1)
        return "";
    if (sub == 0)
        return "menu item " + std::to_string(id) + " is greyed in a sub-menu of the pop-up menu that opened";
    std::string items;
    for (const PopupMenuItem& it : record.items)
        if (!it.separator)
            items += (items.empty() ? "" : ", ") + describe(it);
    return "command " + std::to_string(id) + " is not in the pop-up menu that opened (" + items + ")";
}

CWnd* Required(CWnd* w, int id)
{
    if (!w)
        throw std::runtime_error("no control with id " + std::to_string(id));
    return w;
}

} // namespace

// The hooks capture this, and the ones they replace are kept for the destructor to put back.
// Drivers that overlap must therefore be destroyed in reverse order of creation, or the last one
// reinstalls a hook that points to a driver already gone.
UiTestDriver::UiTestDriver(Mode mode)
{
    const bool live = mode == Live;
    if (mode == ScriptMessageBoxes)
        boxes_ = std::make_unique<::ScriptedMessageBoxes>();
    previousDialogHook_ = SetDialogEnterHook([this, live](CDialog& dialog) {
        shownDialogs_.push_back(dialog.GetTemplateId());
        // The first script that fits is taken, not simply the front one. With scripts for
        // templates 5 and 0 queued, a dialog 7 takes the second and the script for 5 keeps
        // waiting.
        for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
            if (it->templateId == 0 || it->templateId == dialog.GetTemplateId()) {
                // Taken out of the queue before it runs: the handler may queue scripts or open
                // another dialog, which would change dialogs_ under the iterator.
                auto handler = std::move(it->handler);
                dialogs_.erase(it);
                // Lets the dialog's pending messages and paints finish, so the handler meets it in
                // a settled state.
                Pump();
                try {
                    handler(dialog);
                } catch (const std::exception& e) {
                    // Stored as text instead of being let through the modal loop. The dialog is
                    // then cancelled, unless the handler had already ended it, so that the action
                    // which opened it can return and throw.
                    failures_.push_back("in dialog " + std::to_string(dialog.GetTemplateId()) + ": " + e.what());
                    if (!dialog.HasEnded())
                        dialog.EndDialog(IDCANCEL);
                }
                return;
            }
        }
        if (live)
            return;
        unexpectedDialogs_.push_back(dialog.GetTemplateId());
        dialog.EndDialog(IDCANCEL);
    });
    previousMenuHook_ = SetPopupMenuHook([this, live](const PopupMenuRecord& record) -> std::optional<UINT> {
        menus_.push_back(record);
        // An empty optional leaves the menu to show and wait for input, while 0 closes it with
        // nothing chosen.
        if (menuScripts_.empty() && live)
            return std::nullopt;
        if (menuScripts_.empty()) {
            ++unexpectedMenus_;
            return 0u;
        }
        // Moved out and popped before the call, so the callback can queue or drop further menu
        // scripts without touching the one that is running.
        auto choose = std::move(menuScripts_.front());
        menuScripts_.pop_front();
        const UINT id = choose(record);
        if (id == 0)
            return 0u;
        if (std::string why = MenuChoiceRefusal(record, id); !why.empty()) {
            failures_.push_back(why);
            return 0u;  // the person finds nothing to pick and closes the menu
        }
        return id;
    });
    previousCommandHook_ = SetUnansweredCommandHook([this](HWND, UINT id) { unansweredCommands_.push_back(id); });
}

UiTestDriver::~UiTestDriver()
{
    // The installed hooks hold a pointer to this object, so they have to be gone before its
    // members are.
    SetDialogEnterHook(std::move(previousDialogHook_));
    SetPopupMenuHook(std::move(previousMenuHook_));
    SetUnansweredCommandHook(std::move(previousCommandHook_));
}

void UiTestDriver::Pump() { PumpUntilIdle(); }

ScriptedMessageBoxes& UiTestDriver::Boxes()
{
    if (!boxes_)
        throw std::logic_error("this driver shows message boxes instead of scripting them");
    return *boxes_;
}

CWnd* UiTestDriver::Find(int id, CWnd* root) const
{
    // A given root limits the search: a miss there returns null and does not fall back to other
    // windows.
    if (root)
        return FindIn(root->GetSafeHwnd(), id);
    if (CWnd* active = GetActiveWindowObject())
        if (CWnd* w = FindIn(active->GetSafeHwnd(), id))
            return w;
    // The active window comes first, then the top-level windows from the end of the list
    // backwards, so of two that hold the id the later one wins.
    const auto tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (CWnd* w = FindIn(*it, id))
            return w;
    return nullptr;
}

std::wstring UiTestDriver::Text(int id, CWnd* root) const { return Required(Find(id, root), id)->GetWindowText(); }
bool UiTestDriver::Enabled(int id, CWnd* root) const { return Required(Find(id, root), id)->IsWindowEnabled(); }
bool UiTestDriver::Visible(int id, CWnd* root) const { return Required(Find(id, root), id)->IsWindowVisible(); }

int UiTestDriver::Check(int id, CWnd* root) const
{
    return static_cast<int>(Required(Find(id, root), id)->SendMessage(BM_GETCHECK));
}

bool UiTestDriver::HasFocus(int id, CWnd* root) const
{
    CWnd* w = Required(Find(id, root), id);
    HWND focus = ::GetFocus();
    // Focus in a child window counts too, for controls that take their input through an inner
    // window.
    return focus == w->GetSafeHwnd() || ::IsChild(w->GetSafeHwnd(), focus);
}

void UiTestDriver::ThrowFailures()
{
    if (failures_.empty())
        return;
    std::string all;
    for (const std::string& f : failures_)
        all += (all.empty() ? "" : "; ") + f;
    // Emptied before the throw, so each failure is reported once and does not fail the next action
    // as well.
    failures_.clear();
    throw std::runtime_error(all);
}

// Goes from the window to the point: it must exist, be visible and enabled along its whole parent
// chain, show at the point, be the window hit there, and not be shut out by another window's
// capture. The first failed test gives the answer, worded to follow the window's description in
// RequireTappable.
std::string UiTestDriver::WhyNotTappable(CWnd* w, POINT p)
{
    if (!w || !::IsWindow(w->GetSafeHwnd()))
        return "is gone";
    const HWND self = w->GetSafeHwnd();
    for (HWND h = self; h; h = ::GetParent(h))
        if (!(static_cast<DWORD>(::GetWindowLongW(h, GWL_STYLE)) & WS_VISIBLE))
            return h == self ? "is hidden" : "is inside a hidden window";
    for (HWND h = self; h; h = ::GetParent(h))
        if (!::IsWindowEnabled(h))
            return h == self ? "is disabled" : "is inside a window that takes no taps now (" + Describe(h) + ")";
    const std::string at = " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    if (!PtInRect(VisibleScreenRect(self), p))
        return "does not show" + at;
    const HWND hit = ::WindowFromPoint(p);
    // A hit on a child is accepted, since it lies inside the control.
    if (hit != self && !::IsChild(self, hit))
        return "is covered" + at + " by " + Describe(hit);
    // A window that holds the capture receives stylus input wherever it lands, so the press would
    // not arrive even though nothing covers the point.
    if (const HWND holder = ::GetCapture(); holder && holder != self && !::IsChild(self, holder) && ::IsWindow(holder))
        return "cannot be reached" + at + ": " + Describe(holder) + " holds the stylus";
    return {};
}

void UiTestDriver::RequireTappable(CWnd* w, POINT p) const
{
    if (std::string why = WhyNotTappable(w, p); !why.empty())
        throw std::runtime_error((w ? Describe(w->GetSafeHwnd()) : std::string("window")) + " " + why);
}

void UiTestDriver::TapAt(POINT p)
{
    // Keeps this press from pairing with an earlier tap nearby and turning into a double tap.
    ForgetLastTap();
    InjectStylusDown(p.x, p.y);
    Pump();
    InjectStylusUp(p.x, p.y);
    Pump();
    ThrowFailures();
}

void UiTestDriver::DoubleTapAt(POINT p)
{
    ForgetLastTap();
    InjectStylusDown(p.x, p.y);
    Pump();
    InjectStylusUp(p.x, p.y);
    Pump();
    InjectStylusDown(p.x, p.y);
    Pump();
    InjectStylusUp(p.x, p.y);
    Pump();
    // There is no such call between the two taps, because they have to pair up; this one keeps the
    // next tap from joining them.
    ForgetLastTap();
    ThrowFailures();
}

void UiTestDriver::Tap(CWnd* w)
{
    const POINT p = CentreOf(w);
    RequireTappable(w, p);
    TapAt(p);
}

void UiTestDriver::Click(int id, CWnd* root) { Tap(Required(Find(id, root), id)); }

void UiTestDriver::TapClient(CWnd* w, POINT client)
{
    // The parameter is a copy, so converting it in place leaves the caller's point alone.
    w->ClientToScreen(&client);
    RequireTappable(w, client);
    TapAt(client);
}

void UiTestDriver::DoubleTapClient(CWnd* w, POINT client)
{
    w->ClientToScreen(&client);
    RequireTappable(w, client);
    DoubleTapAt(client);
}

void UiTestDriver::DragAt(POINT from, POINT to, int steps)
{
    ForgetLastTap();
    InjectStylusDown(from.x, from.y);
    Pump();
    // At least one step, which also keeps the division below from dividing by zero.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last move land exactly on the target: x from 10 to
        // 20 in 3 steps goes 13, 16, 20.
        InjectStylusMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        Pump();
    }
    InjectStylusUp(to.x, to.y);
    Pump();
    ForgetLastTap();
    ThrowFailures();
}

void UiTestDriver::DragClient(CWnd* w, POINT from, POINT to, int steps)
{
    w->ClientToScreen(&from);
    w->ClientToScreen(&to);
    // Only the press is checked; the drag may end outside the window.
    RequireTappable(w, from);
    DragAt(from, to, steps);
}

void UiTestDriver::KeyWith(UINT held, UINT vk)
{
    InjectKey(held, 0, true);
    Pump();
    Key(vk);
    InjectKey(held, 0, false);
    Pump();
    ThrowFailures();
}

void UiTestDriver::Type(const std::wstring& text)
{
    for (wchar_t c : text) {
        TypeCharacter(c);
        // The reaction to one character is complete before the next is typed.
        Pump();
    }
    ThrowFailures();
}

void UiTestDriver::Key(UINT vk, UINT scan)
{
    InjectKey(vk, scan, true);
    Pump();
    InjectKey(vk, scan, false);
    Pump();
    ThrowFailures();
}

void UiTestDriver::SetEditText(int id, const std::wstring& text, CWnd* root)
{
    CWnd* w = Required(Find(id, root), id);
    Tap(w);
    // The tap may put the caret anywhere in the text, so it goes to the end before erasing. The
    // length is read once, and "abc" takes three Backspaces.
    Key(VK_END);
    for (size_t i = w->GetWindowText().size(); i > 0; --i)
        Key(VK_BACK);
    Type(text);
}

void UiTestDriver::SelectCombo(int id, int index, CWnd* root)
{
    auto* combo = dynamic_cast<CComboBox*>(Required(Find(id, root), id));
    if (!combo)
        throw std::runtime_error("not a combo box: " + std::to_string(id));
    if (!combo->GetDroppedState()) {
        // The arrow button opens the list (in an editable box a tap in the field only places the caret).
        const RECT b = combo->ButtonRect();
        TapClient(combo, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    }
    CWnd* list = combo->DropList();
    if (!list)
        throw std::runtime_error("the combo box did not open: " + std::to_string(id));
    if (index < 0 || index >= combo->GetCount())
        throw std::runtime_error("combo box " + std::to_string(id) + " has no item " + std::to_string(index));
    // Scrolls only when the item is off the page: with top 0 and 5 visible items, 0 to 4 stay put
    // and 7 asks for top 7.
    if (index < combo->DropTop() || index >= combo->DropTop() + combo->VisibleItems())
        combo->SetDropTop(index);
    Pump();
    // The 1 skips the list's top edge, and half an item height aims at the row's middle. Item 7
    // with top 5 and height 16 is tapped at y = 1 + 32 + 8 = 41. The top is read again here, so
    // the sum fits wherever the list settled.
    TapClient(list, POINT{4, 1 + (index - combo->DropTop()) * combo->ItemHeight() + combo->ItemHeight() / 2});
}

void UiTestDriver::SelectListBox(int id, int index, CWnd* root)
{
    auto* list = dynamic_cast<CListBox*>(Required(Find(id, root), id));
    if (!list)
        throw std::runtime_error("not a list box: " + std::to_string(id));
    // Scrolled into view before the rectangle is read, because scrolling moves it.
    list->EnsureVisible(index);
    Pump();
    RECT r = list->GetItemRect(index);
    TapClient(list, POINT{r.left + 4, (r.top + r.bottom) / 2});
}

void UiTestDriver::SelectListRow(int id, int row, CWnd* root)
{
    auto* list = dynamic_cast<CListCtrl*>(Required(Find(id, root), id));
    if (!list)
        throw std::runtime_error("not a list view: " + std::to_string(id));
    list->EnsureVisible(row, FALSE);
    Pump();
    RECT r = list->GetRowRect(row);
    // Right of the check box, so the tap selects without toggling.
    TapClient(list, POINT{r.left + 24, (r.top + r.bottom) / 2});
}

void UiTestDriver::DoubleTapListRow(int id, int row, CWnd* root)
{
    auto* list = dynamic_cast<CListCtrl*>(Required(Find(id, root), id));
    if (!list)
        throw std::runtime_error("not a list view: " + std::to_string(id));
    list->EnsureVisible(row, FALSE);
    Pump();
    RECT r = list->GetRowRect(row);
    POINT p{r.left + 24, (r.top + r.bottom) / 2};
    list->ClientToScreen(&p);
    // Checked here because DoubleTapAt itself does not check.
    RequireTappable(list, p);
    DoubleTapAt(p);
}

void UiTestDriver::SelectTreeItem(int id, HTREEITEM item, CWnd* root)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Required(Find(id, root), id));
    if (!tree)
        throw std::runtime_error("not a tree view: " + std::to_string(id));
    tree->EnsureVisible(item);
    Pump();
    RECT r{};
    // TRUE asks for the label's rectangle, as in MFC, so the tap lands on the text and not on the
    // expand button.
    if (!tree->GetItemRect(item, &r, TRUE))
        throw std::runtime_error("tree item not shown");
    TapClient(tree, POINT{r.left + 4, (r.top + r.bottom) / 2});
}

void UiTestDriver::OnNextDialog(UINT templateId, std::function<void(CDialog&)> handler)
{
    dialogs_.push_back(DialogScript{templateId, std::move(handler)});
}

void UiTestDriver::OnNextMenu(std::function<UINT(const PopupMenuRecord&)> choose)
{
    menuScripts_.push_back(std::move(choose));
}

void UiTestDriver::ChooseNextMenu(UINT id)
{
    // The fixed id is still checked against the menu when it opens.
    OnNextMenu([id](const PopupMenuRecord&) { return id; });
}

bool UiTestDriver::Screenshot(const std::string& path) const { return ScreenshotScreen(path); }
bool UiTestDriver::Screenshot(CWnd* w, const std::string& path) const { return ScreenshotWindow(w->GetSafeHwnd(), path); }

std::string UseResourceLanguageForTest(LANGID lang, const std::string& englishLibrary)
{
    const auto mui = ResolveHostPath(ModulePath() + L".0409.mui");
    if (!mui)
        return "no host path for the English library";
    std::error_code ec;
    if (lang == LANG_ID_ENGLISH) {
        const std::string staged = *mui + ".new";
        std::filesystem::copy_file(englishLibrary, staged, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec)
            std::filesystem::rename(staged, *mui, ec);
    } else {
        // Removing a file that is not there sets no error, so asking for Chinese twice works.
        std::filesystem::remove(*mui, ec);
    }
    if (ec)
        return ec.message();
    if (!SetUserDefaultUILanguage(lang))
        return "the locale record was not written";
    // The library file and the language record must both be in place before the restart; the check
    // after it confirms that the set really changed.
    RestartResourcesForTest();
    if (ActiveResourceLanguage() != lang)
        return "the resource set did not switch";
    return {};
}
