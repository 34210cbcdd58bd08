/*
 * Provides a lock over a Win32 critical section and the value types that tell listeners about
 * serial ports. The lock keeps its section behind an untyped pointer, which its methods cast back
 * before use. The events share a base that holds the port name; a location change adds the new
 * location, while attach and detach differ by type alone.
 */
#include "OrvelVantrik/Events.h"

#include "platform/core/Sync.h"

namespace OrvelVantrik {

namespace Utility {

CriticalSectionLock::CriticalSectionLock() : section_(new CRITICAL_SECTION)
{
    // The section must be initialized before the first Enter.
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section_));
}

CriticalSectionLock::~CriticalSectionLock()
{
    // The system's part is torn down before the memory is freed. No thread may be inside the
    // section or waiting for it by then.
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section_));
    delete static_cast<CRITICAL_SECTION*>(section_);
}

// The thread that owns the section may enter again without blocking, but needs one Leave for each
// Enter: after two Enters, the first Leave still keeps other threads out.
void CriticalSectionLock::Enter() { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section_)); }
void CriticalSectionLock::Leave() { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section_)); }

}  // namespace Utility

namespace SerialPorts {

SerialPortEvent::SerialPortEvent(std::wstring const& port) : port_(port) {}
SerialPortEvent::SerialPortEvent(SerialPortEvent const& other) = default;
SerialPortEvent& SerialPortEvent::operator=(SerialPortEvent const& other) = default;
SerialPortEvent::~SerialPortEvent() = default;
// Returns a copy, so the name stays valid after the event is gone.
std::wstring SerialPortEvent::GetSourcePort() const { return port_; }

LocationChangeEvent::LocationChangeEvent(std::wstring const& port, PortLocation const& location)
    : SerialPortEvent(port), location_(location)
{
}
LocationChangeEvent::LocationChangeEvent(LocationChangeEvent const& other) = default;
LocationChangeEvent& LocationChangeEvent::operator=(LocationChangeEvent const& other) = default;
LocationChangeEvent::~LocationChangeEvent() = default;
PortLocation LocationChangeEvent::GetSerialPortLocation() const { return location_; }

AttachedEvent::AttachedEvent(std::wstring const& port) : SerialPortEvent(port) {}
AttachedEvent::AttachedEvent(AttachedEvent const& other) = default;
AttachedEvent& AttachedEvent::operator=(AttachedEvent const& other) = default;
AttachedEvent::~AttachedEvent() = default;

DetachedEvent::DetachedEvent(std::wstring const& port) : SerialPortEvent(port) {}
DetachedEvent::DetachedEvent(DetachedEvent const& other) = default;
DetachedEvent& DetachedEvent::operator=(DetachedEvent const& other) = default;
DetachedEvent::~DetachedEvent() = default;

// Listeners carry no state: copying one only makes another of the same type.
SerialPortListener::SerialPortListener() = default;
SerialPortListener::SerialPortListener(SerialPortListener const&) {}
SerialPortListener& SerialPortListener::operator=(SerialPortListener const&) { return *this; }
SerialPortListener::~SerialPortListener() = default;

}  // namespace SerialPorts
}  // namespace OrvelVantrik
