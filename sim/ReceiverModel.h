// The simulated receiver's state: where it is, which satellites it sees, and
// what kind of fix it makes of them, as a function of time since power-up.
#pragma once

#include "sim/BinEncoder.h"

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace sim {

enum class PathKind { kStatic, kWalking, kDriving };
enum class DiffSource { kNone, kSbas, kOther };

struct ModelConfig {
    double latitude = 39.9075;    // degrees
    double longitude = 116.3972;  // degrees
    double height = 52.0;         // metres
    PathKind path = PathKind::kStatic;
    uint16_t startWeek = 2400;    // GPS time at power-up
    double startSecondsOfWeek = 345600.0;
    double acquireSeconds = 4.0;  // no fix for the first half, 2D for the second
    bool sbasAvailable = true;
    double noiseMetres = 1.5;     // autonomous scatter; a third of it when differential
    uint32_t seed = 1;
    // Intervals (start, length) in seconds when the sky is blocked (no fix).
    std::vector<std::pair<double, double>> outages;
};

struct Satellite {
    uint8_t prn = 0;
    double elevation = 0.0;  // degrees
    double azimuth = 0.0;    // degrees
    double snr = 0.0;        // dB-Hz
    bool used = false;
};

struct Epoch {
    double elapsed = 0.0;  // seconds since power-up
    uint16_t week = 0;
    double secondsOfWeek = 0.0;
    double latitude = 0.0, longitude = 0.0, height = 0.0;
    double velNorth = 0.0, velEast = 0.0, velUp = 0.0;
    uint16_t navMode = 0;  // 0 none, 1 2D, 2 3D, 3 differential 2D, 4 differential 3D
    uint8_t diffAge = 0;
    int satsTracked = 0, satsUsed = 0;
    uint32_t trackedMask = 0, usedMask = 0;  // bit n-1 for PRN n
    double hdop = 0.0, vdop = 0.0;
    float residualSigma = 0.0f;
    std::array<Satellite, 12> channels{};  // tracked satellites, empty slots prn 0
};

class ReceiverModel {
public:
    explicit ReceiverModel(const ModelConfig& config);

    void SetElevationMask(int degrees) { mask_ = degrees; }
    int ElevationMask() const { return mask_; }
    void SetDiffSource(DiffSource s) { diffSource_ = s; }
    DiffSource GetDiffSource() const { return diffSource_; }
    // Correction bytes reached the receiver's second port at `elapsed`.
    void CorrectionsArrived(double elapsed) { lastCorrection_ = elapsed; }

    // The solution at `elapsed` seconds after power-up.
    Epoch At(double elapsed);

    const ModelConfig& Config() const { return config_; }

private:
    void PathOffset(double t, double& north, double& east, double& vn, double& ve) const;
    bool InOutage(double t) const;

    ModelConfig config_;
    int mask_ = 5;
    DiffSource diffSource_ = DiffSource::kNone;
    double lastCorrection_ = -1e9;
    std::mt19937 rng_;
};

// Horizontal and vertical DOP of the used satellites; false when the geometry
// does not give a solution.
bool ComputeDop(const std::vector<Satellite>& used, double& hdop, double& vdop);

// Pseudorange in metres from a ground receiver to a GPS satellite at an elevation.
double GeometricRange(double elevationDeg);

}  // namespace sim
