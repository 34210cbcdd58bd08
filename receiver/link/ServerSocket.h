// The position server: listens on a TCP port (6666) and sends every position
// sentence to all connected clients. It only sends; what clients send is read
// and dropped. A client that cannot take a whole sentence at once is dropped,
// so a stalled client never blocks the program.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "receiver/link/ClientSocket.h"

// The port the program's position server listens on: kPositionPort unless the
// host chose another (tests, or two programs on one host).
UINT PositionServerPort();
void SetPositionServerPort(UINT port);

class CServerSocket : public CAsyncSocket {
public:
    static constexpr UINT kPositionPort = 6666;

    int Listen(UINT port);
    // 0 when not listening or without clients; 1 otherwise.
    int SendTextToAll(const std::wstring& text);
    int SendToAll(const void* bytes, int count);
    void CloseAll();
    // Stops listening; clients already connected keep receiving.
    void StopListening() { CAsyncSocket::Close(); }
    int bListening = 0;
    size_t ClientCount() const { return clients_.size(); }

protected:
    void OnAccept(int errorCode) override;
    void OnClose(int errorCode) override;

private:
    void DropClosedClients();
    std::vector<std::unique_ptr<CClientSocket>> clients_;
};
