/*
 * Turns taps, key presses and typed characters into messages posted to windows, and keeps a chain
 * of low-level key hooks that see the keys first. Stylus calls go through Target, which picks the
 * window, and PostMouse, which converts the point to that window's coordinates. Key calls run the
 * hooks and then post to the window KeyTarget names. The hook list and the log of synthetic keys
 * share g_mutex, while the last tap and the held keys are used without it.
 */
#include "platform/ui/Input.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

struct HookEntry {
    HHOOK id;
    HOOKPROC proc;
};

std::mutex g_mutex;
std::vector<HookEntry> g_hooks;  // newest last
// Ids start at 1 because SetWindowsHookExW returns 0 for failure.
HHOOK g_nextHook = 1;
std::vector<KeybdEventRecord> g_keybd;
std::set<UINT> g_keysDown;  // UI thread only

struct LastTap {
    HWND hwnd = 0;
    POINT pt;
    DWORD tick = 0;
    bool valid = false;
} g_lastTap;

constexpr DWORD kDoubleTapMs = 500;
constexpr int kDoubleTapSlop = 4;

// Walks up the parents, since a window that is itself enabled and visible must still get nothing
// while an ancestor is disabled or hidden.
bool AcceptsInput(HWND h)
{
    for (HWND w = h; w; w = ::GetParent(w))
        if (!::IsWindowEnabled(w) || !::IsWindowVisible(w))
            return false;
    return true;
}

HWND Target(POINT screen)
{
    // The capture wins without a look at AcceptsInput, so a drag keeps reaching its window when
    // the stylus leaves it.
    if (HWND capture = ::GetCapture(); capture && ::IsWindow(capture))
        return capture;
    HWND h = ::WindowFromPoint(screen);
    return h && AcceptsInput(h) ? h : 0;
}

void PostMouse(UINT msg, int x, int y, WPARAM keys)
{
    POINT screen{x, y};
    HWND h = Target(screen);
    if (!h)
        return;
    POINT local = screen;
    ::ScreenToClient(h, &local);
    ::PostMessageW(h, msg, keys, LParamFromPoint(local));
}

// Runs the hook chain; true when a hook swallowed the key.
bool RunHooks(UINT vk, UINT scan, bool down, bool injected)
{
    std::vector<HookEntry> hooks;
    {
        // The list is copied and the lock released before a hook runs: the hook may call
        // CallNextHookEx, which takes the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard lock(g_mutex);
        hooks = g_hooks;
    }
    if (hooks.empty())
        return false;
    KBDLLHOOKSTRUCT info;
    info.vkCode = vk;
    info.scanCode = scan;
    info.flags = (down ? 0 : LLKHF_UP) | (injected ? 0x10u : 0u);
    info.time = GetTickCount();
    const WPARAM msg = down ? WM_KEYDOWN : WM_KEYUP;
    // The newest hook runs first; CallNextHookEx passes on down the chain.
    return hooks.back().proc(HC_ACTION, msg, reinterpret_cast<LPARAM>(&info)) != 0;
}

// Where a key goes: an open pop-up menu takes every key, whether or not a
// window has the focus (after a start nothing may have it); else the focus.
HWND KeyTarget()
{
    if (CWnd* menu = OpenPopupMenuWindow())
        return menu->GetSafeHwnd();
    return ::GetFocus();
}

} // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, uint32_t, DWORD)
{
    if (idHook != WH_KEYBOARD_LL || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_mutex);
    const HHOOK id = g_nextHook++;
    g_hooks.push_back(HookEntry{id, proc});
    return id;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard lock(g_mutex);
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const HookEntry& e) { return e.id == hook; });
    if (it == g_hooks.end())
        return FALSE;
    g_hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const HookEntry& e) { return e.id == hook; });
        // The list is oldest first, so the next hook to run is the entry before this one: of ids
        // 1, 2 and 3, hook 3 passes on to 2 and 2 to 1. The oldest hook, or an id no longer
        // listed, ends the chain with 0.
        if (it != g_hooks.end() && it != g_hooks.begin())
            next = (it - 1)->proc;
    }
    return next ? next(code, wParam, lParam) : 0;
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t)
{
    {
        std::lock_guard lock(g_mutex);
        g_keybd.push_back(KeybdEventRecord{vk, scan, flags, GetTickCount()});
    }
    RunHooks(vk, scan, !(flags & KEYEVENTF_KEYUP), true);
}

std::vector<KeybdEventRecord> KeybdEventLog()
{
    std::lock_guard lock(g_mutex);
    return g_keybd;
}

void ClearKeybdEventLog()
{
    std::lock_guard lock(g_mutex);
    g_keybd.clear();
}

void InjectStylusDown(int x, int y)
{
    POINT screen{x, y};
    HWND h = Target(screen);
    const DWORD now = GetTickCount();
    // The tick difference is unsigned, so it stays right when the counter wraps. After a tap at
    // tick 1000 on (50, 50), one at tick 1500 on (54, 46) in the same window makes a double tap;
    // at tick 1501, or at x 55, it is single.
    const bool dbl = g_lastTap.valid && g_lastTap.hwnd == h && now - g_lastTap.tick <= kDoubleTapMs &&
                     std::abs(g_lastTap.pt.x - x) <= kDoubleTapSlop && std::abs(g_lastTap.pt.y - y) <= kDoubleTapSlop;
    // A double tap is stored as not valid, so a third quick tap starts afresh as a single one.
    g_lastTap = LastTap{h, screen, now, !dbl};
    PostMouse(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, x, y, MK_LBUTTON);
}

void InjectStylusMove(int x, int y) { PostMouse(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
void InjectStylusUp(int x, int y) { PostMouse(WM_LBUTTONUP, x, y, 0); }
void ForgetLastTap() { g_lastTap.valid = false; }

UINT ScanCodeForKey(UINT vk)
{
    // The handheld's side keys sit on F5 to F7 of the host keyboard: store, look-over, compass.
    // The space bar has no scan code here: a PC keyboard gives it 57, the
    // look-over key's, and two blanks typed in a name would open the look-over.
    switch (vk) {
    case VK_F1 + 4:
        return 56;
    case VK_F1 + 5:
        return 57;
    case VK_F1 + 6:
        return 49;
    case VK_RETURN:
        return 28;
    case VK_ESCAPE:
        return 1;
    case VK_TAB:
        return 15;
    case VK_BACK:
        return 14;
    case VK_UP:
        return 72;
    case VK_DOWN:
        return 80;
    case VK_CONTROL:
        return 29;
    case VK_LEFT:
        return 75;
    case VK_RIGHT:
        return 77;
    default:
        return 0;
    }
}

void InjectKey(UINT vk, UINT scan, bool down)
{
    if (scan == 0)
        scan = ScanCodeForKey(vk);
    RunHooks(vk, scan, down, false);  // a hook observes; the key still reaches the focus
    const HWND target = KeyTarget();
    // With no window to handle the message, nothing would record the key later, so its state
    // changes here.
    if (!target) {
        NoteKeyState(vk, down);
        return;
    }
    // Bit 0 is a repeat count of 1, bits 16 to 23 hold the scan code, and a release sets the top
    // two bits. Up, with scan code 72, gives 0x00480001 pressed and 0xC0480001 released.
    const LPARAM lp = static_cast<LPARAM>(1u | ((scan & 0xFFu) << 16) | (down ? 0u : 0xC0000000u));
    ::PostMessageW(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}

void InjectChar(wchar_t c)
{
    if (HWND target = KeyTarget())
        ::PostMessageW(target, WM_CHAR, static_cast<WPARAM>(c), 1);
}

void TypeCharacter(wchar_t c)
{
    constexpr UINT kVkProcessKey = 0xE5;
    UINT vk = kVkProcessKey;
    switch (c) {
    case L'\b': vk = VK_BACK; break;
    case L'\t': vk = VK_TAB; break;
    case L'\r':
    case L'\n': vk = VK_RETURN; break;
    case 0x1B: vk = VK_ESCAPE; break;
    default:
        // Both cases of a letter share one key, so 'a' and 'A' each press 0x41; the character
        // itself goes out unchanged through InjectChar.
        if (c >= L'a' && c <= L'z')
            vk = static_cast<UINT>(L'A' + (c - L'a'));
        else if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L' ')
            vk = static_cast<UINT>(c);
        InjectKey(vk, 0, true);
        InjectChar(c);
        InjectKey(vk, 0, false);
        return;
    }
    InjectKey(vk, 0, true);
    InjectKey(vk, 0, false);
}

void NoteKeyState(UINT vk, bool down)
{
    if (down)
        g_keysDown.insert(vk);
    else
        g_keysDown.erase(vk);
}

SHORT GetKeyState(int vk)
{
    return g_keysDown.count(static_cast<UINT>(vk)) ? static_cast<SHORT>(0x8000) : 0;
}

bool ControlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }

void InputRouter::OnQuit() { PostQuitMessage(0); }
