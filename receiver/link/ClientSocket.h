// The TCP transport of the correction link when the handheld itself reaches
// the caster: connects, sends the NTRIP request, and hands every received
// chunk to the main frame (UM_CORRDATA) and a registered page (UM_LINKDATA).
#pragma once
#include <functional>
#include <string>

#include "platform/core/AsyncSocket.h"
#include "shell/settings/RealtimePar.h"

class CClientSocket : public CAsyncSocket {
public:
    static constexpr int kReceiveChunk = 4000;
    // A blocking connect or send handles messages while it waits, but not for
    // ever: a caster that does not answer is given this long to accept, a send
    // this long to make progress (then the connection is dropped).
    static constexpr DWORD kConnectTimeoutMs = 20000;
    static constexpr DWORD kSendTimeoutMs = 10000;

    // settings: the main frame's record, read at every request.
    explicit CClientSocket(const RealtimePar* settings = nullptr) : settings_(settings) {}
    ~CClientSocket() override;

    // Connects by name or address, handling messages while it waits. Returns bConnected.
    // While a connect or send of this socket waits, another one (from a handler
    // that ran meanwhile) fails at once and changes nothing.
    int Connect(const std::wstring& host, UINT port);
    int IsConnected() const { return bConnected; }
    // Sends the whole code page 936 form of the text; returns the bytes sent.
    // A failed send closes the connection.
    int SendText(const std::wstring& text);
    int SendBytes(const void* bytes, int count);
    void Close() override;
    void SetNotify(HWND window, UINT message);
    void SetSecondNotify(HWND window, UINT message);
    void ClearSecondNotify() { secondSet_ = false; }
    // The mount-point request, or the source table's; the five header lines
    // go out in one send (casters read the request from the first segment).
    int SendNtripRequest(bool sourceTable);
    static std::wstring BuildNtripRequest(bool sourceTable, const RealtimePar& settings);

    int bConnected = 0;
    int bStreamAccepted = 1;

    // Tells the owner (the position server) that the peer has gone.
    std::function<void(CClientSocket*)> onClosed;
    // Tells the owner that the peer is closing, before the socket closes: what
    // came before the close is still to be taken in.
    std::function<void(CClientSocket*)> onPeerClosing;

protected:
    void OnConnect(int errorCode) override;
    void OnReceive(int errorCode) override;
    void OnSend(int errorCode) override;
    void OnClose(int errorCode) override;

private:
    // Handles messages until done(), a close of this socket, or the time-out;
    // true when done() held.
    bool Wait(const std::function<bool()>& done, DWORD timeoutMs);

    const RealtimePar* settings_;
    bool blocking_ = false;  // a connect or send is waiting
    bool closedWhileBlocking_ = false;
    HWND target_ = 0;
    UINT targetMessage_ = 0;
    bool secondSet_ = false;
    HWND second_ = 0;
    UINT secondMessage_ = 0;
    bool connectDone_ = false;
    int connectError_ = 0;
    bool writable_ = false;
    char buffer_[kReceiveChunk];
};
