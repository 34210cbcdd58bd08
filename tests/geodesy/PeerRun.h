#pragma once

#include <string>
#include <vector>

// Runs an independent peer program (PROJ, GeographicLib) on lines of input
// and returns its output lines. A missing or failing peer is a test failure,
// never a skip: ok is false and error says what happened.
struct PeerResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> lines;
};
PeerResult RunPeer(const std::string& command, const std::string& input);

// The numbers of one output line.
std::vector<double> NumbersOf(const std::string& line);
