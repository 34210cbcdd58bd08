// Message boxes: one API, shown by a presenter the window layer installs.
//
// Tests install a ScriptedMessageBoxes: it records every box and, after running
// the box's loop as a shown box would (SetMessageBoxLoop), answers from a queue; a box with no answer left fails at once (UnexpectedMessageBox is thrown,
// carrying the box's caption and text) instead of hanging. Without a presenter and
// without a script (headless runs) a box is written to stderr and answered with
// its default button.
#pragma once

#include "platform/base/WinTypes.h"

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

int MessageBoxW(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
// Caption = the program title (SetMessageBoxTitle).
int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);
// Text = string id from the active resource set.
int AfxMessageBox(UINT stringId, UINT type = MB_OK);
void SetMessageBoxTitle(const std::wstring& title);

// The answer a box gets when nobody chooses: its default button.
int DefaultMessageBoxAnswer(UINT type);

using MessageBoxPresenter = std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)>;
// Installs the presenter (empty = none); returns the previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// A box on the screen runs the message loop while it waits: what is due is
// served and the windows beneath repaint. A box answered without a window
// (scripted, or headless with its default) runs this first so that the program
// meets the same (the messages and timers due as it opened, then the repaint);
// the window layer installs it once it has windows.
using MessageBoxLoop = void (*)();
void SetMessageBoxLoop(MessageBoxLoop loop);

struct MessageBoxRecord {
    HWND owner = 0;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    int answer = 0;
};

// The last boxes raised in this process (at most 100, oldest first), however they
// were answered: a headless run's boxes can be read back.
std::vector<MessageBoxRecord> RecentMessageBoxes();

class UnexpectedMessageBox : public std::logic_error {
public:
    explicit UnexpectedMessageBox(const std::string& what) : std::logic_error(what) {}
};

// Active while alive (takes precedence over the presenter); nests, innermost wins.
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Queue the answer for the next box.
    ScriptedMessageBoxes& Answer(int id);
    std::vector<MessageBoxRecord> Boxes() const;
    size_t UnusedAnswers() const;

private:
    friend int MessageBoxW(HWND, const std::wstring&, const std::wstring&, UINT);
    int Take(const MessageBoxRecord& box);

    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRecord> boxes_;
    ScriptedMessageBoxes* previous_ = nullptr;
};
