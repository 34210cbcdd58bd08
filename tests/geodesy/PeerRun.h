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

// PROJ pipeline steps for our correction blocks. The seven-parameter step is
// written as an affine step with our matrix (rotations are not scaled, unlike
// PROJ's Helmert); the plane similarity (north/east, rotation about an origin)
// as a 2D affine in PROJ's east-first order.
std::string CctSevenParStep(double dX, double dY, double dZ, double wx, double wy, double wz, double dK);
std::string CctPlaneStep(double northShift, double eastShift, double rotation, double k, double originNorth,
                         double originEast);
