/*
 * Turns the callbacks of an asynchronous socket into calls that return a result. Connect and
 * SendBytes start an operation and then run a nested message loop in Wait until OnConnect or
 * OnSend sets a flag, the socket is closed, or time runs out. Other handlers run during that loop,
 * so blocking_ turns away a second connect or send, and closedWhileBlocking_ tells the waiting
 * call that Close was called beneath it. Received data takes no part in this: OnReceive passes
 * each chunk straight to the windows.
 */
#include "receiver/link/ClientSocket.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"
#include "receiver/link/Base64.h"

namespace {
// Blanks, commas and line breaks would break the request line or inject
// header lines; they are never sent, whatever a settings file holds.
std::wstring CleanMountpoint(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n' && c != L',') out += c;
    return out;
}
}  // namespace

CClientSocket::~CClientSocket() { CAsyncSocket::Close(); }

namespace {
// Marks the socket as inside a blocking call for the scope.
class BlockingScope {
public:
    // The closed flag is cleared on entry, so a Close made before this call, or at the end of a
    // failed one, does not abort the new wait.
    BlockingScope(bool& blocking, bool& closed) : blocking_(blocking) {
        blocking_ = true;
        closed = false;
    }
    ~BlockingScope() { blocking_ = false; }
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

private:
    bool& blocking_;
};
}  // namespace

bool CClientSocket::Wait(const std::function<bool()>& done, DWORD timeoutMs) {
    const uint64_t deadline = PlatformClock::NowMs() + timeoutMs;
    // A thread timer wakes the loop now and then, so that it sees the deadline.
    const uintptr_t timer = SetTimer(0, 0, 100);
    RunModalLoop([&] { return done() || closedWhileBlocking_ || PlatformClock::NowMs() >= deadline; });
    if (timer) KillTimer(0, timer);
    // The condition is tested once more after the loop, so a result that arrives right at the
    // deadline still counts. A close wins over it: the handle the caller was waiting on is gone.
    return done() && !closedWhileBlocking_;
}

int CClientSocket::Connect(const std::wstring& host, UINT port) {
    if (blocking_) return 0;  // re-entered from a handler while this socket waits
    BlockingScope scope(blocking_, closedWhileBlocking_);
    bStreamAccepted = 0;
    bConnected = 0;
    // Each failure below closes the handle, so the next attempt creates a new socket here.
    if (m_hSocket == INVALID_SOCKET && !Create()) return 0;
    connectDone_ = false;
    connectError_ = 0;
    // WSAEWOULDBLOCK only says that the connection is under way; its outcome comes later through
    // OnConnect.
    if (!CAsyncSocket::Connect(host.c_str(), port) && WSAGetLastError() != WSAEWOULDBLOCK) {
        CAsyncSocket::Close();
        return 0;
    }
    // A refused connection also ends the wait with connectDone_ set, so the error code has to be
    // checked as well.
    if (!Wait([this] { return connectDone_; }, kConnectTimeoutMs) || connectError_ != 0) {
        CAsyncSocket::Close();
        return 0;
    }
    bConnected = 1;
    return 1;
}

void CClientSocket::OnConnect(int errorCode) {
    connectDone_ = true;
    connectError_ = errorCode;
}

// Sends all the bytes or drops the connection. If 600 of 1000 bytes are taken, the next Send
// starts at offset 600 with 400 left. The time-out covers one stall and starts anew at the next,
// so a slow transfer may last longer in all.
int CClientSocket::SendBytes(const void* bytes, int count) {
    if (!bConnected || count <= 0 || blocking_) return 0;
    BlockingScope scope(blocking_, closedWhileBlocking_);
    const char* p = static_cast<const char*>(bytes);
    int sent = 0;
    while (sent < count) {
        int n = CAsyncSocket::Send(p + sent, count - sent);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            // Cleared before waiting, so only an OnSend that arrives from now on ends the wait.
            writable_ = false;
            if (Wait([this] { return writable_ || !bConnected; }, kSendTimeoutMs) && bConnected) continue;
        }
        Close();
        return 0;
    }
    return sent;
}

void CClientSocket::OnSend(int) { writable_ = true; }

int CClientSocket::SendText(const std::wstring& text) {
    if (text.empty() || !bConnected) return 0;
    std::string bytes = WideToMb(text);
    return SendBytes(bytes.data(), static_cast<int>(bytes.size()));
}

void CClientSocket::Close() {
    if (blocking_) closedWhileBlocking_ = true;  // the waiting call gives up
    CAsyncSocket::Close();
    bConnected = 0;
    bStreamAccepted = 0;
}

void CClientSocket::SetNotify(HWND window, UINT message) {
    target_ = window;
    targetMessage_ = message;
}

void CClientSocket::SetSecondNotify(HWND window, UINT message) {
    secondSet_ = true;
    second_ = window;
    secondMessage_ = message;
}

std::wstring CClientSocket::BuildNtripRequest(bool sourceTable, const RealtimePar& s) {
    std::wstring request = sourceTable ? std::wstring(L"GET / HTTP/1.0\r\n")
                                       : FormatW(L"GET /%s HTTP/1.0\r\n", CleanMountpoint(s.strNetMountpoint).c_str());
    request += L"User-Agent: NTRIP GNSS Tessavel/1.4.11\r\n";
    request += L"Accept: */*\r\n";
    request += L"Connection: close\r\n";
    request += FormatW(L"Authorization: Basic %s\r\n\r\n",
                       Base64Encode(FormatW(L"%s:%s", s.strNetUser.c_str(), s.strNetPassword.c_str())).c_str());
    return request;
}

int CClientSocket::SendNtripRequest(bool sourceTable) {
    if (!bConnected) return 0;
    // Without a settings record the mount point is empty and the credentials are a lone colon, so
    // both kinds of request ask for "/".
    static const RealtimePar empty;
    SendText(BuildNtripRequest(sourceTable, settings_ ? *settings_ : empty));
    return 1;
}

void CClientSocket::OnReceive(int) {
    int n = Receive(buffer_, kReceiveChunk);
    if (n <= 0) return;
    // Receivers copy what they keep: the buffer is reused for the next chunk.
    if (target_) SendMessageW(target_, targetMessage_, reinterpret_cast<WPARAM>(buffer_), n);
    if (secondSet_ && second_) SendMessageW(second_, secondMessage_, reinterpret_cast<WPARAM>(buffer_), n);
}

void CClientSocket::OnClose(int) {
    if (onPeerClosing) onPeerClosing(this);
    // Closing between the two notices means that onClosed finds IsConnected() at 0.
    Close();
    if (onClosed) onClosed(this);
}
