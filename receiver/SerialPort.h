// A numbered serial port ("COM%d:") on a host tty or pty: 8N1 at a chosen rate,
// a reader thread that hands every received chunk to an owner window (and a
// second window when registered) by a synchronous send, and a writer thread for
// queued writes. All parsing happens in the owners' handlers on the UI thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Parity is always none; byteSize 8 and stop-bit code 0 (one) are what every caller passes.
    bool Open(int port, DWORD baud, int parity = 0, int byteSize = 8, int stopBits = 0);
    void Close();
    bool IsOpen() const { return open_.load(); }

    void SetNotify(HWND owner, UINT message);
    void SetSecondNotify(HWND window, UINT message);
    void ClearSecondNotify();

    // Writes all bytes of the text's code page 936 form with one synchronous
    // write; a failed write closes the port.
    bool Write(const std::wstring& text);
    bool WriteRaw(const uint8_t* bytes, size_t length);
    // Queues a copy of the bytes for the writer thread.
    bool PostWrite(const uint8_t* bytes, size_t length);
    bool SetBaud(DWORD rate);
    // Non-zero on success, 0 when closed or the code is unknown.
    DWORD EscapeFunction(DWORD code);

    int PortNumber() const { return portNumber_; }
    DWORD Baud() const { return baud_; }

    // Every modem-line call with the platform tick count, e.g. "1200 CLRRTS".
    std::vector<std::string> ModemLineLog() const;

private:
    static DWORD ReaderMain(void* self);
    static DWORD WriterMain(void* self);
    void ReaderLoop();
    void WriterLoop();
    bool WriteBytes(const uint8_t* bytes, size_t length);
    bool ApplyLineSettings(DWORD rate);
    void JoinThreads();
    void Wake();

    int fd_ = -1;
    int wakeFd_ = -1;
    HANDLE reader_ = 0, writer_ = 0;
    DWORD readerId_ = 0, writerId_ = 0;
    HANDLE readerStop_ = 0, writerStop_ = 0;
    std::atomic<bool> open_{false};
    std::atomic<HWND> owner_{0};
    std::atomic<UINT> ownerMessage_{0};
    std::atomic<UINT> secondMessage_{0};
    std::atomic<bool> secondEnabled_{false};
    std::atomic<HWND> second_{0};
    // Thread whose handler the reader is waiting for, 0 when not sending.
    std::atomic<DWORD> deliveringTo_{0};
    int portNumber_ = 0;
    DWORD baud_ = 0;
    mutable std::mutex logMutex_;
    std::vector<std::string> modemLog_;
};
