// The one object through which the program opens, uses, resets and closes its
// source of real-time corrections: a caster over TCP (mode 0), a serial device
// on a handheld port (mode 1) or the receiver's own network module (mode 2).
// In every mode it also holds the receiver's second port (the module port),
// through which corrections reach the receiver.
#pragma once
#include <functional>
#include <string>

#include "receiver/SerialPort.h"
#include "receiver/link/ClientSocket.h"
#include "shell/settings/ParameterSet.h"

inline constexpr UINT UM_LINKDATA = 0x77A;

// How a port that does not open is told: always (a person asked for the
// link), or once for the same port until it opens or another one fails (the
// program's own attempts, which repeat by themselves).
enum class LinkFailureNotice { Always, OncePerCause };

class CDataLink {
public:
    // settings: the main frame's parameter set, read at every call (a change
    // of mode takes effect at the next Open). receiverPort: the receiver's main
    // port, whose modem lines the link drives. linkState: the main frame's
    // link state (code and short text) and its status-line update.
    CDataLink(const ParameterSet* settings, CSerialPort* receiverPort,
              std::function<void(int code, const std::wstring& text)> linkState = {});
    ~CDataLink();

    // Told when the caster closes the connection, before the link is closed:
    // the owner takes in what came before the close.
    void SetPeerClosingNotice(std::function<void()> closing) { peerClosing_ = std::move(closing); }
    // Told when the caster has closed the connection, once the link is closed.
    void SetPeerClosedNotice(std::function<void()> closed) { peerClosed_ = std::move(closed); }
    // Says the link's own "Disconnected" state.
    void ReportDisconnected();

    void SetNotify(HWND window, UINT message);
    void SetSecondNotify(HWND window, UINT message);
    void ClearSecondNotify();
    // The window registered second (0 when none), so a dialog can hand it back.
    HWND SecondWindow() const { return secondSet_ ? second_ : HWND{0}; }
    UINT SecondMessage() const { return secondMessage_; }
    bool IsOpen() const;
    bool SetModuleBaud(DWORD rate);
    // Hands the bytes to the module port without waiting; false when they were
    // dropped (port closed, or too much already waiting for it), and counted.
    bool ForwardToReceiver(const uint8_t* bytes, size_t length);
    uint64_t DroppedForwardBytes() const { return droppedForward_; }
    // To the caster, or queued for the serial device or module (never waited for).
    bool SendString(const std::wstring& text);
    std::wstring DescribeTarget() const;
    bool Open(LinkFailureNotice notice = LinkFailureNotice::Always);
    void Close(bool switchLinesOff);
    // The link's restart (the watchdog's): the module closed and opened again,
    // or the caster connected anew. Nothing while a command job runs.
    void Reset(int kind);
    // A command job (the external-source dialog's) runs over the link: its
    // commands go in their order, with no restart of the link between them.
    void SetJobRunning(bool running) { jobRunning_ = running; }
    bool JobRunning() const { return jobRunning_; }

    CSerialPort& ModulePort() { return modulePort_; }
    CSerialPort& ExternalPort() { return externalPort_; }
    CClientSocket& Socket() { return socket_; }

private:
    int Mode() const { return settings_->m_RealtimePar.nExtSourceConnectMode; }
    bool OpenModulePort(LinkFailureNotice notice);
    // Hands the text to the port's writer, behind what is queued; false when
    // the port is closed or the text would put more than maxQueued bytes in the queue.
    static bool Queue(CSerialPort& port, const std::wstring& text, size_t maxQueued = SIZE_MAX);
    void WarnFailure(const std::wstring& cause, UINT stringId, const wchar_t* english, LinkFailureNotice notice);
    bool ConnectAndRequest();
    void ApplyTarget();
    void PulseLines(uint32_t option7, uint32_t option11);
    // The link was just opened: says what it does now (connected, or the module starting its connection).
    void ReportOpened(int mode);

    const ParameterSet* settings_;
    CSerialPort* receiverPort_;
    std::function<void(int, const std::wstring&)> linkState_;
    std::function<void()> peerClosing_;
    std::function<void()> peerClosed_;
    CSerialPort modulePort_;
    CSerialPort externalPort_;
    CClientSocket socket_;
    HWND target_ = 0;
    UINT targetMessage_ = 0;
    bool secondSet_ = false;
    HWND second_ = 0;
    UINT secondMessage_ = 0;
    uint64_t droppedForward_ = 0;
    bool jobRunning_ = false;
    // The port whose failure was last shown (empty: none since the last opening).
    std::wstring shownFailure_;
};
