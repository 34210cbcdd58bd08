/*
 * Computes what a simulated receiver would report at a given time since power-up. At() places the
 * satellites, fills the channels, chooses those used, derives the fix type and DOP from them, and
 * then scatters the true position by noise scaled with that DOP. The elevation mask, correction
 * source and last correction time are state set between calls and affect later epochs. The random
 * generator also advances with each fix, so the noise depends on the sequence of calls, not on the
 * time alone.
 */
#include "sim/ReceiverModel.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kEarthRadius = 6378137.0;
constexpr double kOrbitRadius = 26560000.0;
constexpr double kSecondsPerWeek = 604800.0;

constexpr double kEarthRotation = 7.2921151467e-5;  // rad/s
// About 86164 s, the period after which the sky repeats.
constexpr double kSiderealDay = 2 * kPi / kEarthRotation;
constexpr double kInclination = 55.0 * kDeg;

// A constellation like GPS: six planes of five satellites, each going round
// twice a sidereal day, so the sky over a place repeats every sidereal day.
// The slots are a little uneven, as real ones are; these keep 8 to 11
// satellites above 5 degrees with a PDOP of 1.2 to 2.5 all day at the
// simulator's default place.
struct Orbit {
    uint8_t prn;
    double node, anomaly;  // degrees at sky time 0
};
constexpr Orbit kOrbits[] = {
    {1, -1.5, -10.7}, {2, 0.5, 64.7}, {3, -2.3, 133.6}, {5, 3.3, 215.0}, {6, -3.6, 298.6},
    {7, 63.0, 3.7}, {8, 63.8, 93.3}, {9, 60.9, 151.6}, {10, 57.7, 233.9}, {12, 62.5, 308.2},
    {13, 119.5, 26.5}, {14, 121.7, 101.3}, {15, 118.6, 171.2}, {16, 117.8, 250.3}, {17, 123.6, 318.7},
    {18, 176.6, 34.1}, {19, 176.5, 103.0}, {20, 182.3, 171.8}, {21, 182.2, 252.3}, {22, 178.5, 317.5},
    {23, 239.0, 41.6}, {24, 241.5, 129.2}, {25, 240.8, 196.8}, {26, 241.2, 264.9}, {27, 239.5, 344.2},
    {28, 303.8, 60.6}, {29, 297.2, 129.5}, {30, 301.1, 208.5}, {31, 297.6, 278.6}, {32, 298.7, 341.0},
};

// Elevation and azimuth (degrees) of a satellite seen from a place on a
// spherical earth, `skyTime` seconds into the sidereal day.
void LookAngles(const Orbit& o, double latDeg, double lonDeg, double skyTime, double& elevation, double& azimuth)
{
    const double node = o.node * kDeg;
    // The angle along the orbit grows by a full turn every half sidereal day. It is then turned by
    // inclination and node into a frame that does not rotate with the earth.
    const double u = o.anomaly * kDeg + 2 * kPi * skyTime / (kSiderealDay / 2);
    const double xi = kOrbitRadius * (std::cos(u) * std::cos(node) - std::sin(u) * std::cos(kInclination) * std::sin(node));
    const double yi = kOrbitRadius * (std::cos(u) * std::sin(node) + std::sin(u) * std::cos(kInclination) * std::cos(node));
    const double z = kOrbitRadius * std::sin(u) * std::sin(kInclination);
    // Turns the position into the earth-fixed frame, where the receiver's latitude and longitude
    // are constant.
    const double theta = kEarthRotation * skyTime;
    const double x = xi * std::cos(theta) + yi * std::sin(theta);
    const double y = -xi * std::sin(theta) + yi * std::cos(theta);
    const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
    const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    const double east[3] = {-std::sin(lon), std::cos(lon), 0.0};
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    // The line of sight, from receiver to satellite, is scaled to unit length and projected on the
    // local east, north and up axes.
    double d[3] = {x - kEarthRadius * up[0], y - kEarthRadius * up[1], z - kEarthRadius * up[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    double de = 0, dn = 0, du = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] /= length;
        de += d[k] * east[k];
        dn += d[k] * north[k];
        du += d[k] * up[k];
    }
    // Rounding can push the up component just past 1, for which asin would give NaN. The azimuth
    // below comes out between -180 and 180, so At() wraps it.
    elevation = std::asin(std::clamp(du, -1.0, 1.0)) / kDeg;
    azimuth = std::atan2(de, dn) / kDeg;
}

double Wrap360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Solves the 4x4 normal equations in place (Gauss-Jordan); false when singular.
bool Invert4(double m[4][4])
{
    // Row operations that turn m into the identity turn this identity into the inverse, so each
    // swap, division and subtraction is applied to both. On false, m is left partly reduced and
    // must not be used.
    double inv[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int c = 0; c < 4; ++c) {
        // The largest remaining entry in the column becomes the pivot, which avoids dividing by a
        // small number and limits rounding error.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        if (std::fabs(m[pivot][c]) < 1e-12) return false;
        std::swap(m[pivot], m[c]);
        std::swap(inv[pivot], inv[c]);
        const double d = m[c][c];
        for (int k = 0; k < 4; ++k) {
            m[c][k] /= d;
            inv[c][k] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Copied first because the loop overwrites m[r][c] when k reaches c.
            const double f = m[r][c];
            for (int k = 0; k < 4; ++k) {
                m[r][k] -= f * m[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = inv[r][k];
    return true;
}

}  // namespace

bool ComputeDop(const std::vector<Satellite>& used, double& hdop, double& vdop)
{
    // Three coordinates and the receiver clock are four unknowns, so fewer than four satellites
    // cannot give a solution.
    if (used.size() < 4) return false;
    double n[4][4] = {};
    for (const Satellite& s : used) {
        const double el = s.elevation * kDeg, az = s.azimuth * kDeg;
        // One row of the design matrix: east, north, up and clock. The sum of the rows' outer
        // products is inverted, and its first three diagonal terms are the east, north and up
        // variances for unit range error.
        const double g[4] = {-std::cos(el) * std::sin(az), -std::cos(el) * std::cos(az), -std::sin(el), 1.0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) n[r][c] += g[r] * g[c];
    }
    if (!Invert4(n)) return false;
    hdop = std::sqrt(n[0][0] + n[1][1]);
    vdop = std::sqrt(n[2][2]);
    return std::isfinite(hdop) && std::isfinite(vdop);
}

// Law of cosines in the triangle of earth centre, receiver and satellite. Overhead, at 90 degrees,
// it gives 26560000 - 6378137 = 20181863 m; at the horizon about 25783 km.
double GeometricRange(double elevationDeg)
{
    const double s = std::sin(elevationDeg * kDeg), c = std::cos(elevationDeg * kDeg);
    return std::sqrt(kOrbitRadius * kOrbitRadius - kEarthRadius * kEarthRadius * c * c) - kEarthRadius * s;
}

ReceiverModel::ReceiverModel(const ModelConfig& config) : config_(config), rng_(config.seed) {}

bool ReceiverModel::InOutage(double t) const
{
    // The end is exclusive: an outage {10, 5} blocks t = 10 but not t = 15.
    for (const auto& [start, length] : config_.outages)
        if (t >= start && t < start + length) return true;
    return false;
}

void ReceiverModel::PathOffset(double t, double& north, double& east, double& vn, double& ve) const
{
    north = east = vn = ve = 0.0;
    double radius = 0.0, speed = 0.0;
    if (config_.path == PathKind::kWalking) {
        radius = 40.0;
        speed = 1.4;
    } else if (config_.path == PathKind::kDriving) {
        radius = 400.0;
        speed = 15.0;
    } else {
        return;
    }
    // A circle through the start point, travelled anticlockwise.
    const double w = speed / radius;
    // The angle travelled: walking turns 0.035 rad/s, a lap of about 180 s. The velocities below
    // are the time derivatives of the offsets, so the two must be changed together.
    const double a = w * t;
    north = radius * std::sin(a);
    east = radius * (1.0 - std::cos(a));
    vn = speed * std::cos(a);
    ve = speed * std::sin(a);
}

Epoch ReceiverModel::At(double t)
{
    Epoch e;
    e.elapsed = t;
    double sow = config_.startSecondsOfWeek + t;
    // Taken before sow is reduced, or the carry would be lost: a start at 345600 with t = 259200
    // gives the next week and second 0.
    double week = config_.startWeek + std::floor(sow / kSecondsPerWeek);
    sow = std::fmod(sow, kSecondsPerWeek);
    e.week = uint16_t(week);
    e.secondsOfWeek = sow;

    // The sky at this time.
    std::vector<Satellite> visible;
    const double skyTime = std::fmod(config_.startWeek * kSecondsPerWeek + config_.startSecondsOfWeek + t, kSiderealDay);
    for (const Orbit& o : kOrbits) {
        double el, az;
        LookAngles(o, config_.latitude, config_.longitude, skyTime, el, az);
        if (el <= 0.0) continue;
        Satellite s;
        s.prn = o.prn;
        s.elevation = el;
        s.azimuth = Wrap360(az);
        s.snr = 32.0 + 18.0 * std::sin(el * kDeg);
        visible.push_back(s);
    }
    // Keeps the highest satellites when more are up than there are channels, then restores PRN
    // order for the channel list.
    std::sort(visible.begin(), visible.end(), [](auto& a, auto& b) { return a.elevation > b.elevation; });
    if (visible.size() > e.channels.size()) visible.resize(e.channels.size());
    std::sort(visible.begin(), visible.end(), [](auto& a, auto& b) { return a.prn < b.prn; });

    const bool blocked = InOutage(t);
    const bool acquiring = t < config_.acquireSeconds;
    std::vector<Satellite> used;
    for (Satellite& s : visible) {
        // The mask decides use only; a satellite below it is still tracked.
        s.used = !blocked && s.elevation >= mask_;
        if (blocked) s.snr = 0.0;
    }
    if (acquiring) {
        // Tracking first, then a 2D fix from three satellites.
        int allowed = t < config_.acquireSeconds / 2 ? 0 : 3;
        // The allowance is spent only on satellites that are otherwise usable, because && skips
        // the decrement for the rest. With the default 4 s, none is used before t = 2 and at most
        // three until t = 4.
        for (Satellite& s : visible) s.used = s.used && allowed-- > 0;
    }
    for (size_t i = 0; i < visible.size(); ++i) {
        e.channels[i] = visible[i];
        // In an outage the channels still list the satellites, with zero signal, but none counts
        // as tracked.
        if (!blocked || visible[i].snr > 0.0) {
            ++e.satsTracked;
            e.trackedMask |= 1u << ((visible[i].prn - 1) & 31);
        }
        if (visible[i].used) {
            ++e.satsUsed;
            e.usedMask |= 1u << ((visible[i].prn - 1) & 31);
            used.push_back(visible[i]);
        }
    }

    int dimension = e.satsUsed >= 4 ? 3 : e.satsUsed == 3 ? 2 : 0;
    double hdop = 99.9, vdop = 99.9;
    if (dimension == 3 && !ComputeDop(used, hdop, vdop)) dimension = 0;
    if (dimension == 2) {
        // Height held: a three-satellite solution still has a horizontal figure.
        hdop = 4.0;
        vdop = 99.9;
    }

    bool differential = false;
    // Corrections older than 60 s no longer count, and the fix falls back to autonomous. The
    // initial lastCorrection_ lies far enough in the past to fail this test until corrections
    // arrive.
    if (dimension > 0 && diffSource_ == DiffSource::kOther && t - lastCorrection_ <= 60.0) {
        differential = true;
        e.diffAge = uint8_t(std::clamp(t - lastCorrection_, 0.0, 255.0));
    } else if (dimension > 0 && diffSource_ == DiffSource::kSbas && config_.sbasAvailable) {
        differential = true;
        // The age cycles through 1, 2 and 3 s: t = 7 gives 2.
        e.diffAge = uint8_t(1 + int(t) % 3);
    }
    if (dimension == 0) e.navMode = 0;
    else if (dimension == 2) e.navMode = differential ? 3 : 1;
    else e.navMode = differential ? 4 : 2;

    double north, east, vn, ve;
    PathOffset(t, north, east, vn, ve);
    if (dimension > 0) {
        const double sigma = config_.noiseMetres * (differential ? 0.33 : 1.0);
        // The distribution requires a positive deviation, so zero configured noise becomes a
        // negligible one.
        std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1e-9);
        // Scatter grows with poor geometry: a sigma of 1.5 m with an HDOP of 4 gives 3 m on each
        // axis.
        north += noise(rng_) * hdop / 2.0;
        east += noise(rng_) * hdop / 2.0;
        e.residualSigma = float(sigma);
        e.hdop = hdop;
        e.vdop = vdop;
        const double up = dimension == 3 ? noise(rng_) * std::min(vdop, 5.0) / 2.0 : 0.0;
        const double lat0 = config_.latitude * kDeg;
        e.latitude = config_.latitude + north / kEarthRadius / kDeg;
        // Meridians converge away from the equator, so the same metres east span more degrees of
        // longitude.
        e.longitude = config_.longitude + east / (kEarthRadius * std::cos(lat0)) / kDeg;
        e.height = config_.height + up;
        e.velNorth = vn;
        e.velEast = ve;
    } else {
        e.hdop = e.vdop = 0.0;
    }
    return e;
}

}  // namespace sim
