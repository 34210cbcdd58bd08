// Peripherals: the docking station and the tether port (with listeners told of
// changes on the library's peripherals event thread), peripheral power by type
// name, per-peripheral settings, and Bluetooth serial-profile pairing.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>

namespace OrvelVantrik::System::Peripherals {

enum PowerStateType : int {
    PowerOn = 0,
    PowerOff = 1,
    PowerStateNotAvailable = 2,
};

class OVTSDK_API PeripheralsEventObject {
public:
    explicit PeripheralsEventObject(std::wstring const& name);
    PeripheralsEventObject(PeripheralsEventObject const& other);
    PeripheralsEventObject& operator=(PeripheralsEventObject const& other);
    virtual ~PeripheralsEventObject();
    std::wstring PeripheralsEventName() const;

private:
    std::wstring name_;
};

// "Docking Station"
class OVTSDK_API DockingStationEvent : public PeripheralsEventObject {
public:
    DockingStationEvent(bool attached, std::wstring const& deviceType);
    DockingStationEvent(DockingStationEvent const& other);
    DockingStationEvent& operator=(DockingStationEvent const& other);
    ~DockingStationEvent() override;
    bool DockAttached() const;
    std::wstring DockingStationType() const;
    std::wstring DockEventToString() const;

private:
    int32_t attached_;
    std::wstring type_;
};

// "Tether Port Device"
class OVTSDK_API TetherPortEvent : public PeripheralsEventObject {
public:
    TetherPortEvent(bool connected, std::wstring const& deviceType);
    TetherPortEvent(TetherPortEvent const& other);
    TetherPortEvent& operator=(TetherPortEvent const& other);
    ~TetherPortEvent() override;
    bool TetherPortConnected() const;
    std::wstring TetherPortType() const;
    std::wstring TetherEventToString() const;

private:
    int32_t connected_;
    std::wstring type_;
};

// Called on the peripherals event thread with a DockingStationEvent or a
// TetherPortEvent, while the listener list is locked.
class OVTSDK_API PeripheralsEventListener {
public:
    PeripheralsEventListener();
    PeripheralsEventListener(PeripheralsEventListener const& other);
    PeripheralsEventListener& operator=(PeripheralsEventListener const& other);  // copies nothing
    virtual ~PeripheralsEventListener();
    virtual void PeripheralsEventCallback(PeripheralsEventObject const& event) = 0;
};

OVTSDK_API bool InDockingStation();
OVTSDK_API bool TetherPortConnected();
OVTSDK_API std::wstring DockingStationDeviceType();
OVTSDK_API std::wstring TetherPortDeviceType();
OVTSDK_API PowerStateType PowerState(std::wstring const& peripheralType);
// "Unsupported hardware." for a name the device does not know.
OVTSDK_API void SetPowerState(std::wstring const& peripheralType, PowerStateType state);
// "NULL listener pointer." for null.
OVTSDK_API void RegisterPeripheralsListener(PeripheralsEventListener* listener);
// "Not initialized." before any registration; "Listener not registered.".
OVTSDK_API void DeregisterPeripheralsListener(PeripheralsEventListener* listener);

// One peripheral's settings, held by the common library's handle. A default-made
// object holds none, and its operations throw.
class OVTSDK_API PeripheralObject {
public:
    PeripheralObject();
    PeripheralObject(PeripheralObject const& other);
    PeripheralObject& operator=(PeripheralObject const& other);
    ~PeripheralObject();
    bool GetBoolSetting(int setting);
    void SetBoolSetting(int setting, bool value);
    int GetPowerMode();
    void SetPowerMode(int mode);

private:
    void* handle_;
};

class OVTSDK_API Bluetooth {
public:
    // address: 12 hexadecimal digits (colons allowed).
    static void PairSerialProfileDevice(std::wstring const& address, std::wstring const& name,
                                        std::wstring const& passkey);
    static void PairSerialProfileScanner(std::wstring const& address, std::wstring const& name,
                                         std::wstring const& passkey);
    static void UnpairSerialProfileDevice(std::wstring const& address);
};

}  // namespace OrvelVantrik::System::Peripherals
