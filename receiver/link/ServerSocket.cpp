#include "receiver/link/ServerSocket.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>

#include "platform/base/Text.h"

namespace {
std::atomic<UINT> g_positionServerPort{CServerSocket::kPositionPort};
}  // namespace

UINT PositionServerPort() { return g_positionServerPort; }
void SetPositionServerPort(UINT port) { g_positionServerPort = port; }

int CServerSocket::Listen(UINT port) {
    if (m_hSocket == INVALID_SOCKET && !Create(port)) return 0;
    // The system's largest queue: clients arriving together are all taken in
    // rather than left connected in a queue the program never empties.
    if (!CAsyncSocket::Listen(SOMAXCONN)) {
        bListening = 0;
        return 0;
    }
    bListening = 1;
    return 1;
}

void CServerSocket::OnAccept(int) {
    auto client = std::make_unique<CClientSocket>();
    if (!Accept(*client)) return;
    client->bConnected = 1;
    clients_.push_back(std::move(client));
}

void CServerSocket::OnClose(int) {
    for (auto& c : clients_) c->Close();
    clients_.clear();
}

void CServerSocket::DropClosedClients() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c->bConnected; }),
                   clients_.end());
}

int CServerSocket::SendToAll(const void* bytes, int count) {
    DropClosedClients();
    for (auto& c : clients_) {
        // One non-blocking send: a client whose buffer cannot take the whole
        // sentence has stopped reading and is dropped.
        int n = c->CAsyncSocket::Send(bytes, count);
        if (n != count) c->Close();
    }
    DropClosedClients();
    return 1;
}

int CServerSocket::SendTextToAll(const std::wstring& text) {
    if (!bListening) return 0;
    DropClosedClients();
    if (clients_.empty()) return 0;
    std::string bytes = WideToMb(text);
    return SendToAll(bytes.data(), static_cast<int>(bytes.size()));
}

void CServerSocket::CloseAll() {
    for (auto& c : clients_) c->Close();
    clients_.clear();
    CAsyncSocket::Close();
    bListening = 0;
}
