// Per-thread message queues, sending and posting, and the message loops.
//
// Every thread that owns windows has a queue. Retrieval order: messages sent from
// other threads are handled first (inside the retrieving call), then posted
// messages in FIFO order, then WM_QUIT, then WM_PAINT, then WM_TIMER, then the
// notices of the thread's sockets; paint and timer messages are made only when
// nothing was posted, and a socket that stays readable never keeps them waiting.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Messages.h"

#include <cstddef>
#include <functional>

// Same thread: a direct, re-entrant call of the window procedure. Another thread:
// blocks until the owner thread has run the handler and returns its result; the
// caller keeps handling messages sent to its own windows meanwhile. A destroyed
// window, or one whose thread has ended, gives 0 at once.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessageW, but gives up with 0 when 'stopEvent' becomes signalled before
// the owner thread has started the handler (a started handler always completes).
// *delivered tells which of the two happened.
LRESULT SendMessageCancellable(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HANDLE stopEvent,
                               BOOL* delivered = nullptr);

// HWND_BROADCAST posts to every top-level window of every thread; hwnd 0 posts
// a thread message to the calling thread.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// FALSE when WM_QUIT was retrieved (its wParam is the exit code).
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// A key press of Backspace, Tab, Enter or Escape is followed by its typed
// character (WM_CHAR 8, 9, 13, 27); other characters come from the keyboard's text.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Blocks until the calling thread has something to retrieve.
BOOL WaitMessage();
// Whether the current handler runs for a message sent from another thread.
BOOL InSendMessage();

inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageW(h, m, w, l); }
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageW(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageW(t, m, w, l); }
inline BOOL GetMessage(MSG* m, HWND h, UINT a, UINT b) { return GetMessageW(m, h, a, b); }
inline BOOL PeekMessage(MSG* m, HWND h, UINT a, UINT b, UINT f) { return PeekMessageW(m, h, a, b, f); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageW(m); }

// A filter the calling thread's loops apply before dispatching (the class
// library's PreTranslateMessage): returning true means the message was handled.
using MessageFilter = std::function<bool(MSG&)>;
void SetThreadMessageFilter(MessageFilter filter);
// Runs on the calling thread each time one of its loops has found nothing to do
// (before it waits, or when a PeekMessage finds nothing): the window layer shows
// the screen then, once every paint is done. Empty removes it.
void SetThreadIdleHook(std::function<void()> hook);

// The thread's main loop: runs until WM_QUIT and returns its exit code.
int RunMessageLoop();
// A nested loop (dialogs, message boxes, blocking socket calls): handles sent and
// posted messages until 'done' returns true (checked after every message) and
// returns true. WM_QUIT ends it early: the quit is posted again for the outer loop
// and the result is false.
bool RunModalLoop(const std::function<bool()>& done);
// How many nested loops of RunModalLoop the calling thread is inside.
size_t ModalLoopDepth();
// Handles everything that is ready now on the calling thread (sent, posted, paint,
// due timers, socket notifications) and returns how many messages ran. A pending
// WM_QUIT is left in the queue.
size_t PumpUntilIdle();

// Test hook: sees every message on its way into a window procedure, on the
// handling thread. Null removes it.
using MessageObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void SetMessageObserver(MessageObserver observer);
