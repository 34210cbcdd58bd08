// The text command sequences that configure the receiver: initialisation,
// differential source, elevation mask and SBAS satellites, the automatic baud
// search and the watchdog that re-requests messages that stay away.
#pragma once

#include "receiver/BinDecoder.h"

#include <cstdint>
#include <functional>
#include <string>

// What the sequences need of the receiver port. CSerialPort provides it for the
// program (ReceiverPortCommands); tests record the calls.
class IReceiverCommandPort {
public:
    virtual ~IReceiverCommandPort() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Write(const std::wstring& text) = 0;
    virtual bool SetBaud(uint32_t rate) = 0;
    // Blocks the caller on the platform clock.
    virtual void Pause(uint32_t ms) = 0;
};

struct ReceiverCommandSettings {
    int realtimeType = 2;   // 0 SBAS, 1 external corrections, 2 none
    int sbasMode = 0;       // 0 automatic, 1 manual PRNs, other: no SBAS command
    std::wstring sbasPrn1;
    std::wstring sbasPrn2;
    int elevationMask = 10; // degrees
};

// The SBAS satellite command for the settings, empty when none is sent.
std::wstring SbasCommand(const ReceiverCommandSettings& s);

class CReceiverCommander {
public:
    explicit CReceiverCommander(IReceiverCommandPort& port) : port_(port) {}

    void InitReceiver(const ReceiverCommandSettings& s);
    // `link(true)` opens the correction link, `link(false)` closes it; called
    // between the source commands and the SBAS command.
    void ApplyDiffSource(const ReceiverCommandSettings& s, const std::function<void(bool open)>& link);
    void SendSbasAndMask(const ReceiverCommandSettings& s);
    void ActivateOmnistar(const ReceiverCommandSettings& s);

    // Once a second. A Parse that decoded something calls NoteDecoded.
    void BaudSearchTick();
    void NoteDecoded() { silentSeconds_ = 0; }
    bool BaudSearchActive() const { return searchActive_; }

    // Once a second while the port is open: ages the decoder's messages and,
    // every 30th call, re-requests those that stay away.
    void WatchdogTick(CBinDecoder& decoder);

private:
    void Send(const std::wstring& command) { port_.Write(command); }

    IReceiverCommandPort& port_;
    int silentSeconds_ = 0;
    bool searchActive_ = false;
    int candidate_ = -1;
    int watchdogCalls_ = 0;
};

// The GGA sentence uploaded to a caster, without line end; empty with fewer
// than 4 satellites used.
struct SolutionRecord;
std::wstring BuildUploadGGA(const SolutionRecord& record, const std::wstring& station);
