// The receiver command sequences on the program's serial port, pausing on the
// platform clock.
#pragma once

#include "receiver/ReceiverCommands.h"
#include "receiver/SerialPort.h"

class CReceiverPortCommands : public IReceiverCommandPort {
public:
    explicit CReceiverPortCommands(CSerialPort& port) : port_(port) {}
    bool IsOpen() const override { return port_.IsOpen(); }
    bool Write(const std::wstring& text) override { return port_.Write(text); }
    bool SetBaud(uint32_t rate) override { return port_.SetBaud(rate); }
    void Pause(uint32_t ms) override;

private:
    CSerialPort& port_;
};
