/*
 * Keeps one process-wide table of port numbers and host paths, with each read or change made under
 * a single mutex.
 */
#include "receiver/SerialPortMap.h"

#include <map>
#include <mutex>

namespace {
std::mutex gMutex;
// Callers hold gMutex while they use the returned reference.
std::map<int, std::string>& Table()
{
    static std::map<int, std::string> table;
    return table;
}
}  // namespace

namespace SerialPortMap {

void Set(int port, const std::string& hostPath)
{
    std::lock_guard lock(gMutex);
    Table()[port] = hostPath;
}

void Clear(int port)
{
    std::lock_guard lock(gMutex);
    Table().erase(port);
}

void ClearAll()
{
    std::lock_guard lock(gMutex);
    Table().clear();
}

std::string HostPath(int port)
{
    std::lock_guard lock(gMutex);
    // Searched with find, since operator[] would insert an empty entry for an unmapped port.
    auto it = Table().find(port);
    return it == Table().end() ? std::string() : it->second;
}

std::wstring DeviceName(int port) { return L"COM" + std::to_wstring(port) + L":"; }

}  // namespace SerialPortMap
