// The simulated receiver's two ports as byte streams: commands in, blocks and
// replies out, on a time line in seconds since power-up. No I/O here: the pty
// host (ReceiverSim) moves the bytes and the time.
#pragma once

#include "sim/BinEncoder.h"
#include "sim/ReceiverModel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct ModuleSettings {
    std::string ip = "127.0.0.1";
    int port = 2101;
    std::string mountpoint = "RTCM23";
    std::string user = "user";
    std::string password = "pass";
    std::string apn = "CMNET";
    std::string apnUser;
    std::string apnPassword;
    std::string mode = "MODEGPRS";
    std::string protocol = "MODENTRIP";
    bool useDns = false;
    std::string dns;
};

class SimEngine {
public:
    explicit SimEngine(const ModelConfig& config);

    void OnMainInput(const uint8_t* bytes, size_t n, double now);
    void OnSecondInput(const uint8_t* bytes, size_t n, double now);
    // Queues every block due up to `now`.
    void AdvanceTo(double now);
    // Time of the next due block (a large value when all output is off).
    double NextDue() const;

    Bytes TakeMainOutput();
    Bytes TakeSecondOutput();

    // Message rates in Hz by id (0 or absent: off).
    const std::map<int, double>& Rates() const { return rates_; }
    const Epoch& LastEpoch() const { return lastEpoch_; }
    bool HasEpoch() const { return hasEpoch_; }
    const std::vector<std::string>& CommandLog() const { return commandLog_; }
    int MainBaud() const { return mainBaud_; }
    int OtherBaud() const { return otherBaud_; }
    // Baud rate change asked for the main port since the last call (0: none).
    int TakeMainBaudChange();
    const ModuleSettings& Module() const { return module_; }
    uint64_t CorrectionBytes() const { return correctionBytes_; }
    ReceiverModel& Model() { return model_; }

    static constexpr const char* kSerialNumber = "PLG20461";

private:
    struct SavedConfig {
        std::map<int, double> rates;
        int mask;
        DiffSource diff;
        int mainBaud, otherBaud;
    };
    void HandleCommand(const std::string& line, double now);
    void HandleModuleCommand(const std::string& line, double now);
    void Reply(const std::string& text) { main_.insert(main_.end(), text.begin(), text.end()); }
    void ModuleReply(const std::string& text) { second_.insert(second_.end(), text.begin(), text.end()); }
    void EmitDue(int id, double at);
    void Emit(int id, const Epoch& e);
    void Schedule(int id, double now);

    ReceiverModel model_;
    std::map<int, double> rates_;
    std::map<int, double> nextDue_;
    SavedConfig saved_{};
    std::string mainLine_, secondLine_;
    // What the second port's bytes since its last line end are.
    enum class SecondRun { kUndecided, kText, kRtcm2 };
    SecondRun secondRun_ = SecondRun::kUndecided;
    Bytes main_, second_;
    Epoch lastEpoch_;
    bool hasEpoch_ = false;
    double lastEpochTime_ = -1.0;
    std::vector<std::string> commandLog_;
    int mainBaud_ = 57600, otherBaud_ = 9600;
    int pendingBaud_ = 0;
    ModuleSettings module_;
    bool moduleOpen_ = false;
    uint64_t correctionBytes_ = 0;
    int ephemerisIndex_ = 0;
    std::vector<std::string> sbasPrns_{"AUTO"};
};

}  // namespace sim
