// A reader's trigger window: a hidden window of a class of its own, both named by
// the object's address, on a thread of its own. The driver's trigger messages
// reach the listeners there, under the window's mutex; one failing listener does
// not cost the others their call.
#pragma once

#include <OrvelVantrik/Rfid.h>

#include "devsvc/events/ListenerList.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <string>

namespace OrvelVantrik::RFID {

class RfidTriggerWindow {
public:
    explicit RfidTriggerWindow(HANDLE driver) : driver_(driver) {}
    ~RfidTriggerWindow() { Stop(); }
    RfidTriggerWindow(const RfidTriggerWindow&) = delete;
    RfidTriggerWindow& operator=(const RfidTriggerWindow&) = delete;

    // Starts the thread and waits until its window exists. Throws "Failed to create
    // mutex.", "Failed to create scanner message thread.", "Duplicate/invalid window
    // name." when the class or window name is refused as taken or invalid, and "The
    // window could not be created." for any other failure.
    void Start();
    // Closes the window (which turns the driver's notifications off as it goes) and
    // joins the thread; on the thread itself it only asks, and the owner joins later.
    void Stop();
    bool OnOwnThread() const;
    HWND Window() const { return hwnd_.load(); }

    // "Listener already registered."; the first listener turns the driver's
    // notifications on ("Failed to enable trigger capturing.", the listener not kept).
    void Add(TriggerEventListener* l);
    // "Receiver not registered."; the last one turns them off.
    void Remove(TriggerEventListener* l);

private:
    static DWORD Main(void* self);
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HANDLE driver_;
    ovtsdk::ListenerList<TriggerEventListener> list_;
    std::wstring name_;
    HANDLE thread_ = 0;
    HANDLE started_ = 0;  // set by the thread once its window exists or failed
    bool failed_ = false;
    DWORD error_ = 0;
    std::atomic<DWORD> threadId_{0};
    std::atomic<HWND> hwnd_{0};
};

}  // namespace OrvelVantrik::RFID
