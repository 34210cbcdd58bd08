// Input from the stylus and the keys. Taps and drags go to the window holding
// the capture, else to the deepest visible window under the point; windows that
// are disabled (or inside a disabled window, as an owner under a modal dialog)
// get nothing. A second tap soon on the same spot is a double tap. Keys run
// through the low-level keyboard hooks first (with their scan codes), then go
// to the focused window; typed characters follow as WM_CHAR.
#pragma once

#include "platform/gdi/Display.h"
#include "platform/ui/UiDefs.h"

#include <vector>

inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int HC_ACTION = 0;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD LLKHF_UP = 0x0080;

struct KBDLLHOOKSTRUCT {
    DWORD vkCode = 0;
    DWORD scanCode = 0;
    DWORD flags = 0;
    DWORD time = 0;
    uintptr_t dwExtraInfo = 0;
};
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using HHOOK = HANDLE;

// Hooks run on the thread that injects the key (the UI thread), newest first.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, uint32_t module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// A synthetic key: recorded, passed through the hooks like a real key, not delivered to a window.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t extraInfo);
struct KeybdEventRecord {
    BYTE vk = 0;
    BYTE scan = 0;
    DWORD flags = 0;
    DWORD tick = 0;
};
std::vector<KeybdEventRecord> KeybdEventLog();
void ClearKeybdEventLog();

// Screen-point stylus input; messages are posted to the target's queue.
void InjectStylusDown(int x, int y);
void InjectStylusMove(int x, int y);
void InjectStylusUp(int x, int y);
// The next tap is a single tap whatever came before.
void ForgetLastTap();
// A key with its scan code (0: the usual one for the key).
void InjectKey(UINT vk, UINT scanCode, bool down);
void InjectChar(wchar_t c);
// One character typed as a person types it: its key goes down, the character
// comes, the key comes up. A letter, digit or blank is its own key; other
// characters come through the input method (VK_PROCESSKEY). Backspace, Tab,
// Enter and Escape are only their keys: the key press gives the character.
void TypeCharacter(wchar_t c);

// The scan code a key of the host keyboard stands for (hardware keys included).
UINT ScanCodeForKey(UINT vk);

// Whether a key is held, as the window handling the current key message saw
// it: the high bit set while down. A key's state changes when its key message
// is handled (or at once when no window takes keys), so a chord pressed and
// released quickly reads right in order.
SHORT GetKeyState(int vk);
bool ControlKeyDown();
// Records a key going down or up (called as its key message is handled).
void NoteKeyState(UINT vk, bool down);

// Feeds a display back end's input into the above.
class InputRouter : public InputSink {
public:
    void OnStylusDown(int x, int y) override { InjectStylusDown(x, y); }
    void OnStylusMove(int x, int y) override { InjectStylusMove(x, y); }
    void OnStylusUp(int x, int y) override { InjectStylusUp(x, y); }
    void OnKey(UINT vk, bool down) override { InjectKey(vk, 0, down); }
    void OnChar(wchar_t c) override { InjectChar(c); }
    void OnQuit() override;
};
