// The handheld's serial ports: which exist, what they are, and which come and go.
#pragma once

#include "OrvelVantrik/Events.h"

#include <string>
#include <vector>

namespace OrvelVantrik::SerialPorts {

// Port names in order of discovery or arrival ("COM1:", "\$device\COM12:").
OVTSDK_API std::vector<std::wstring> EnumeratePorts();
// std::runtime_error "Invalid port." for a port that is not there.
OVTSDK_API std::wstring GetPortDescription(std::wstring const& port);
OVTSDK_API PortLocation GetPortLocation(std::wstring const& port);
// Ports of this device never change location: both give false.
OVTSDK_API bool DeviceSerialPortsChangeLocation();
OVTSDK_API bool DeviceSerialPortChangesLocation(std::wstring const& port);
// std::invalid_argument when registered twice / not registered. The library keeps
// only the reference: keep the listener alive until it is deregistered.
OVTSDK_API void RegisterSerialPortListener(SerialPortListener& listener);
OVTSDK_API void DeregisterSerialPortListener(SerialPortListener& listener);

}  // namespace OrvelVantrik::SerialPorts
