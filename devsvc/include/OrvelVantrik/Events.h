// Listener and event base shapes shared by the device families, the name/value
// record and the lock wrapper. Listeners get their callbacks on the library's own
// threads; event objects handed to a callback live only for the call (copy one to
// keep it).
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>

namespace OrvelVantrik {

namespace Utility {

struct OVTSDK_API Property {
    std::wstring first;   // name
    std::wstring second;  // value
};

// Owns one critical section; enter and leave it around a guarded region.
class OVTSDK_API CriticalSectionLock {
public:
    CriticalSectionLock();
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    void Enter();
    void Leave();

private:
    void* section_;
};

}  // namespace Utility

namespace SerialPorts {

// Where a port sits; a port whose driver key names none is built in.
enum PortLocation : int32_t {
    PortLocationUnknown = 0,
    PortLocationRemovable = 1,
    PortLocationBuiltIn = 2,
    PortLocationCradle = 3,
    PortLocationTether = 4,
};

class OVTSDK_API SerialPortEvent {
public:
    explicit SerialPortEvent(std::wstring const& port);
    SerialPortEvent(SerialPortEvent const& other);
    SerialPortEvent& operator=(SerialPortEvent const& other);
    virtual ~SerialPortEvent();
    std::wstring GetSourcePort() const;

private:
    std::wstring port_;
};

class OVTSDK_API LocationChangeEvent : public SerialPortEvent {
public:
    LocationChangeEvent(std::wstring const& port, PortLocation const& location);
    LocationChangeEvent(LocationChangeEvent const& other);
    LocationChangeEvent& operator=(LocationChangeEvent const& other);
    ~LocationChangeEvent() override;
    PortLocation GetSerialPortLocation() const;

private:
    PortLocation location_;
};

class OVTSDK_API AttachedEvent : public SerialPortEvent {
public:
    explicit AttachedEvent(std::wstring const& port);
    AttachedEvent(AttachedEvent const& other);
    AttachedEvent& operator=(AttachedEvent const& other);
    ~AttachedEvent() override;
};

class OVTSDK_API DetachedEvent : public SerialPortEvent {
public:
    explicit DetachedEvent(std::wstring const& port);
    DetachedEvent(DetachedEvent const& other);
    DetachedEvent& operator=(DetachedEvent const& other);
    ~DetachedEvent() override;
};

// Told of ports that arrive, leave or move; called on the serial-port
// notification thread, never on the thread that registered it.
class OVTSDK_API SerialPortListener {
public:
    SerialPortListener();
    SerialPortListener(SerialPortListener const& other);
    SerialPortListener& operator=(SerialPortListener const& other);  // copies nothing
    virtual ~SerialPortListener();
    virtual void SerialPortEventCallback(SerialPortEvent const& event) = 0;
};

}  // namespace SerialPorts
}  // namespace OrvelVantrik
