// Which host tty or pty stands for the handheld's "COM%d:" ports. The program
// fills it from its command line and settings; an unmapped port does not open.
#pragma once

#include <string>

namespace SerialPortMap {
void Set(int port, const std::string& hostPath);
void Clear(int port);
void ClearAll();
// Empty when the port is not mapped.
std::string HostPath(int port);
// "COM%d:" for a port number.
std::wstring DeviceName(int port);
}  // namespace SerialPortMap
