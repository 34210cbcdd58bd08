// A numbered serial port ("COM%d:") on a host tty or pty: 8N1 at a chosen rate,
// a reader thread that hands every received chunk to an owner window (and a
// second window when registered) by a synchronous send, and a writer thread for
// queued writes. All parsing happens in the owners' handlers on the UI thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Escape codes of the modem lines.
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;

// Thread message of the writer thread: wParam a buffer from new uint8_t[],
// lParam its length; the writer frees it.
inline constexpr UINT kSerialWriteMessage = 0x46E;

class CSerialPort {
public:
    CSerialPort();
    // Safe from inside this port's own receive handler: the reader is left to end
    // once the handler returns.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Parity is always none; byteSize 8 and stop-bit code 0 (one) are what every caller passes.
    bool Open(int port, DWORD baud, int parity = 0, int byteSize = 8, int stopBits = 0);
    void Close();
    // Closes the port and leaves its writer the last words (a closing command),
    // which follow the bytes already on their way and are never cut into them:
    // the queued writes not yet begun are dropped, the one under way is
    // finished, then the words go out whole. A line that does not take them is
    // given one second beside their line time at the port's rate, three at most
    // (on the platform clock), then nothing more is written. The caller does not
    // wait for the line; the next Open or Close, or the port's end, waits for
    // that writer, at most the rest of its time.
    void CloseAfter(const std::wstring& lastWords);
    // A writer of a CloseAfter is still at its last words.
    bool Finishing() const;
    // Reader and writer threads of every port, running now.
    static int RunningThreads();
    // False once the line hung up (an unplugged adapter, a dropped link), as
    // after a failed write.
    bool IsOpen() const;
    // The port was open and its line hung up; Close or Open clears it.
    bool LineLost() const;

    void SetNotify(HWND owner, UINT message);
    void SetSecondNotify(HWND window, UINT message);
    void ClearSecondNotify();
    // The window registered second (0 when none) and its message.
    HWND SecondWindow() const;
    UINT SecondMessage() const;

    // Writes all bytes of the text's code page 936 form with one synchronous
    // write; a failed write closes the port.
    bool Write(const std::wstring& text);
    bool WriteRaw(const uint8_t* bytes, size_t length);
    // Queues a copy of the bytes for the writer thread and returns at once;
    // nothing is queued (false) when the bytes would put more than maxQueued
    // bytes in the queue: a device that does not keep up loses the newest.
    bool PostWrite(const uint8_t* bytes, size_t length, size_t maxQueued = SIZE_MAX);
    // Bytes queued for the writer and not yet written.
    size_t QueuedBytes() const;
    bool SetBaud(DWORD rate);
    // Non-zero on success, 0 when closed or the code is unknown.
    DWORD EscapeFunction(DWORD code);

    int PortNumber() const { return portNumber_; }
    DWORD Baud() const { return baud_; }

    // Every modem-line call with the platform tick count, e.g. "1200 CLRRTS".
    std::vector<std::string> ModemLineLog() const;

    // Delivery targets, each a window and its message in one word, so that the
    // reader never pairs one target's window with another's message.
    struct Targets {
        std::atomic<uint64_t> owner{0};
        std::atomic<uint64_t> second{0};  // 0 while no second window is registered
    };
    // One open of the device: its descriptor and the threads serving it. The
    // threads hold it too, so it outlives a close (or the port) that could not
    // wait for them.
    struct Session;

private:
    bool ApplyLineSettings(DWORD rate);
    // Joins the writer a CloseAfter left.
    void FinishClosing();
    // Waits for the reader of a stopped session; true when it no longer uses the device.
    static bool WaitForReader(Session& s);

    std::atomic<bool> open_{false};
    std::shared_ptr<Session> session_;
    std::shared_ptr<Session> closing_;  // a session at its last words
    std::shared_ptr<Targets> targets_ = std::make_shared<Targets>();
    int portNumber_ = 0;
    DWORD baud_ = 0;
    mutable std::mutex logMutex_;
    std::vector<std::string> modemLog_;
};
