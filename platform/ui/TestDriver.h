// Drives the user interface from a test through the real input paths: find a
// control by id, read its text and state, tap, type, press keys, pick items,
// answer the next modal dialog, pop-up menu or message box, take screenshots.
// While a driver lives, a modal dialog or pop-up menu nobody scripted is
// recorded as unexpected and cancelled, so a test never hangs on one.
//
// The driver does only what a person can. A tap on a control (Click, Tap, the
// Select* helpers) is refused with std::runtime_error when the control is
// hidden, disabled (or in a window that takes no taps, as an owner under a
// modal dialog) or covered at that point by another window. Typing goes through
// key presses that give typed characters, erasing with Backspace. A scripted
// menu choice is taken only when it is an enabled item of the pop-up menu that
// opened; otherwise the menu is cancelled and the action that opened it throws.
// A failure inside a dialog's handler cancels that dialog and is thrown by the
// action that opened it.
#pragma once

#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeCtrl.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UiTestDriver {
public:
    // ScriptMessageBoxes: message boxes are answered from Boxes() without showing.
    // ShowMessageBoxes: they show as dialogs, which OnNextDialog(0, ...) can answer.
    // Live: nothing is cancelled: a dialog, pop-up menu or message box nobody
    // scripted shows and waits for taps and keys, as it does for a person.
    enum Mode { ScriptMessageBoxes, ShowMessageBoxes, Live };
    explicit UiTestDriver(Mode mode = ScriptMessageBoxes);
    ~UiTestDriver();
    UiTestDriver(const UiTestDriver&) = delete;
    UiTestDriver& operator=(const UiTestDriver&) = delete;

    // Handles everything pending on this thread (messages, paints, due timers).
    void Pump();

    // A control by id inside `root` (any depth), or inside the active dialog, else any top-level window.
    CWnd* Find(int id, CWnd* root = nullptr) const;
    template <class T>
    T* Get(int id, CWnd* root = nullptr) const
    {
        return dynamic_cast<T*>(Find(id, root));
    }
    std::wstring Text(int id, CWnd* root = nullptr) const;
    bool Enabled(int id, CWnd* root = nullptr) const;
    bool Visible(int id, CWnd* root = nullptr) const;
    int Check(int id, CWnd* root = nullptr) const;
    bool HasFocus(int id, CWnd* root = nullptr) const;

    // Taps at a screen point, or at the centre of a window / a control.
    void TapAt(POINT screen);
    void DoubleTapAt(POINT screen);
    void Tap(CWnd* wnd);
    void Click(int id, CWnd* root = nullptr);
    // Taps a point of a window given in its client coordinates.
    void TapClient(CWnd* wnd, POINT client);
    void DoubleTapClient(CWnd* wnd, POINT client);
    // Presses the stylus at `from`, moves it in `steps` steps to `to` and lifts
    // it there; the press must land where a person can tap.
    void DragAt(POINT from, POINT to, int steps = 8);
    // The same from and to points of a window in its client coordinates.
    void DragClient(CWnd* wnd, POINT from, POINT to, int steps = 8);
    void Type(const std::wstring& text);
    void Key(UINT vk, UINT scanCode = 0);
    // A key pressed while another is held (VK_CONTROL and 'A': Ctrl+A).
    void KeyWith(UINT held, UINT vk);
    // Focuses an edit by a tap, clears it and types.
    void SetEditText(int id, const std::wstring& text, CWnd* root = nullptr);
    // Picks an item as a person would (opening the list and tapping it).
    void SelectCombo(int id, int index, CWnd* root = nullptr);
    void SelectListBox(int id, int index, CWnd* root = nullptr);
    void SelectListRow(int id, int row, CWnd* root = nullptr);
    void DoubleTapListRow(int id, int row, CWnd* root = nullptr);
    void SelectTreeItem(int id, HTREEITEM item, CWnd* root = nullptr);

    // The next modal dialog (template id, 0 for any) runs `handler` once shown.
    void OnNextDialog(UINT templateId, std::function<void(CDialog&)> handler);
    // The next pop-up menu gets `choose`'s answer (an id, or 0 to cancel).
    void OnNextMenu(std::function<UINT(const PopupMenuRecord&)> choose);
    void ChooseNextMenu(UINT id);
    // Drops the answers no pop-up menu took.
    void ForgetMenuScripts() { menuScripts_.clear(); }
    // Drops the dialog scripts no dialog took.
    void ForgetDialogScripts() { dialogs_.clear(); }
    std::vector<PopupMenuRecord> Menus() const { return menus_; }
    // Scripted message box answers (the base layer's answerer).
    ScriptedMessageBoxes& Boxes();
    // Dialogs and menus that came without a script (their template ids / menu handles).
    std::vector<UINT> UnexpectedDialogs() const { return unexpectedDialogs_; }
    size_t UnexpectedMenus() const { return unexpectedMenus_; }
    // Every modal dialog that came while the driver lived (template ids, in order),
    // and the dialog and menu scripts that nothing took.
    std::vector<UINT> ShownDialogs() const { return shownDialogs_; }
    size_t UnusedDialogScripts() const { return dialogs_.size(); }
    size_t UnusedMenuScripts() const { return menuScripts_.size(); }
    // Why a person could not tap `wnd` at the screen point: empty when they can.
    static std::string WhyNotTappable(CWnd* wnd, POINT screen);
    // Menu commands that the window they were sent to did not answer.
    std::vector<UINT> UnansweredCommands() const { return unansweredCommands_; }

    bool Screenshot(const std::string& path) const;
    bool Screenshot(CWnd* wnd, const std::string& path) const;

private:
    // Throws what went wrong since the last check (refused menu choices, failed dialog handlers).
    void ThrowFailures();
    void RequireTappable(CWnd* wnd, POINT screen) const;
    std::vector<std::string> failures_;
    std::vector<UINT> shownDialogs_;
    struct DialogScript {
        UINT templateId;
        std::function<void(CDialog&)> handler;
    };
    std::deque<DialogScript> dialogs_;
    std::deque<std::function<UINT(const PopupMenuRecord&)>> menuScripts_;
    std::vector<PopupMenuRecord> menus_;
    std::vector<UINT> unexpectedDialogs_;
    size_t unexpectedMenus_ = 0;
    std::vector<UINT> unansweredCommands_;
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    DialogEnterHook previousDialogHook_;
    PopupMenuHook previousMenuHook_;
    UnansweredCommandHook previousCommandHook_;
};

// Switches the resource set for a test: English needs the English library in
// place beside the program (copied from englishLibrary, a host path, and put in
// place by rename so that a library already loaded from there stays intact);
// Chinese removes it, as the program picks English whenever it is present.
// Returns an empty text on success, else what went wrong.
std::string UseResourceLanguageForTest(LANGID lang, const std::string& englishLibrary);
