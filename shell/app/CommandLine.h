// The program's command line on the host: device root, display or headless,
// port mappings, a run time limit, an exit screenshot, a start view and the
// built-in simulator's start time.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct CommandLineOptions {
    std::string root;                      // empty: the default device root
    bool headless = false;
    bool display = false;                  // asked for a window explicitly
    std::map<int, std::string> comPorts;   // COMn -> host path, or "sim"
    // Without any --com the receiver's port is served by the built-in simulator.
    bool simulatorByDefault = false;
    std::optional<double> runForSeconds;
    std::string screenshot;
    int view = 0;
    // UTC start time of the built-in simulator (seconds since 1970); unset: the clock's.
    std::optional<double> simEpoch;
    // How the built-in simulator moves: "static" (empty), "walking" or "driving".
    std::string simPath;
    // TCP port of the position server; 0: the program's own (6666).
    int positionPort = 0;
    // Answer a test driver's commands on standard input and output.
    bool drive = false;
    bool help = false;
};

// Parses argv[1..]; false with a one-line reason in *error on bad input.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error);
std::string CommandLineUsage();
