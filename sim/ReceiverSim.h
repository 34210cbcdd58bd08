// Serves the simulated receiver on two ports (new ptys, or given ttys): the
// main port with its binary blocks and "$J" replies, and the second port with
// the network module's "VARNO," replies and incoming corrections. Runs on its
// own thread; the program can start it in-process, the tool starts it alone.
#pragma once

#include "sim/SimEngine.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct SimOptions {
    ModelConfig model;
    std::string mainDevice;    // empty: a new pty
    std::string secondDevice;  // empty: a new pty
    double timeScale = 1.0;    // simulated seconds per real second
};

// GPS week and whole seconds of week for a UTC time (seconds since 1970).
void GpsTimeAt(double unixSeconds, uint16_t& week, double& secondsOfWeek);
// The same for the host's current UTC time.
void GpsTimeNow(uint16_t& week, double& secondsOfWeek);

class ReceiverSim {
public:
    explicit ReceiverSim(const SimOptions& options);
    ~ReceiverSim();
    ReceiverSim(const ReceiverSim&) = delete;
    ReceiverSim& operator=(const ReceiverSim&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const { return running_; }

    // The host paths a program opens: the pty's other end, or the given device.
    const std::string& MainPortPath() const { return mainPath_; }
    const std::string& SecondPortPath() const { return secondPath_; }

    // Runs `f` on the engine with the simulator's thread held off.
    void WithEngine(const std::function<void(SimEngine&)>& f);
    Epoch LastEpoch();
    std::vector<std::string> CommandLog();
    double Elapsed() const;

private:
    struct Port {
        int fd = -1;         // what the simulator reads and writes
        int keepSlave = -1;  // the pty's other end, held open so the line never hangs up
        std::string path;
    };
    bool OpenPort(const std::string& device, Port& port, std::string* error);
    void Run();
    void WriteOut(Port& port, const Bytes& bytes);

    SimOptions options_;
    SimEngine engine_;
    std::mutex mutex_;
    Port main_, second_;
    std::string mainPath_, secondPath_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::chrono::steady_clock::time_point start_;
};

}  // namespace sim
