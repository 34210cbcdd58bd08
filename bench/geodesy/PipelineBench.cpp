// WGS-84 to local grid on 1,000,000 points: our pipeline against PROJ's
// proj_trans_generic on the equivalent pipeline (cartesian, Helmert,
// inverse cartesian, tmerc), side by side in one process. Then WGS-84 to the
// grid for the transverse Mercator kinds alone and with seven parameters, the
// plane block and the height fit, the way back, grid to WGS-84, for the same
// systems, and the two stereographic kinds both ways, each beside PROJ on the
// same points; each pair also reports the largest difference between the two
// answers.
//   geodesy_bench --convert < in > out   converts "lon lat h" lines to "east north h"
//                                        as PROJ's cct does (bench/geodesy/compare_with_cct.sh)
// The counting operator new below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "geodesy/GeoConstants.h"
#include "geodesy/Geodesy.h"

namespace {

std::atomic<long> g_allocations{0};

constexpr size_t kPoints = 1000000;
constexpr double kDx = -12.5, kDy = 115.2, kDz = 45.3, kWx = 1.2e-6, kWy = -2.5e-6, kWz = 3.1e-6, kDk = 4.2e-6;

struct Points {
    std::vector<double> lat, lon, h;
    Points() {
        lat.resize(kPoints);
        lon.resize(kPoints);
        h.resize(kPoints);
        unsigned s = 12345;
        auto next = [&] {
            s = s * 1103515245u + 12345u;
            return (s >> 8) / double(1u << 24);
        };
        for (size_t i = 0; i < kPoints; ++i) {
            lat[i] = 20 + 25 * next();
            lon[i] = 114 + 6 * next();
            h[i] = 2000 * next();
        }
    }
};

const Points& TestPoints() {
    static const Points p;
    return p;
}

CGeodesy OurEngine() {
    CGeodesy g;
    g.SetEllipsoid(6378245.0, 298.3);
    g.SetProjection(0, 0, 500000, 117, 1, 0, 0);
    g.SetSevenPar(1, kDx, kDy, kDz, kWx, kWy, kWz, kDk);
    return g;
}

void BM_OurPipeline(benchmark::State& state) {
    const Points& p = TestPoints();
    CGeodesy g = OurEngine();
    double sink = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        for (size_t i = 0; i < kPoints; ++i) {
            double n, e, hh;
            g.Wgs84ToLocalGrid(p.lat[i], p.lon[i], p.h[i], n, e, hh);
            sink += n + e + hh;
        }
        allocations += g_allocations.load() - before;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_point"] =
        benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(allocations);
}

void BM_ProjPipeline(benchmark::State& state) {
    const Points& p = TestPoints();
    PJ_CONTEXT* ctx = proj_context_create();
    char def[1024];
    std::snprintf(def, sizeof def,
                  "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert +convention=coordinate_frame "
                  "+x=%.17g +y=%.17g +z=%.17g +rx=%.17g +ry=%.17g +rz=%.17g +s=%.17g +step +inv +proj=cart "
                  "+a=6378245 +rf=298.3 +step +proj=tmerc +a=6378245 +rf=298.3 +lon_0=117 +k=1 +x_0=500000 +y_0=0",
                  kDx, kDy, kDz, kWx * 206264.8062471, kWy * 206264.8062471, kWz * 206264.8062471, kDk * 1e6);
    PJ* pj = proj_create(ctx, def);
    if (!pj) {
        state.SkipWithError("PROJ refused the pipeline");
        return;
    }
    std::vector<double> x(kPoints), y(kPoints), z(kPoints);
    double sink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < kPoints; ++i) {
            x[i] = p.lon[i] * M_PI / 180;
            y[i] = p.lat[i] * M_PI / 180;
            z[i] = p.h[i];
        }
        state.ResumeTiming();
        proj_trans_generic(pj, PJ_FWD, x.data(), sizeof(double), kPoints, y.data(), sizeof(double), kPoints,
                           z.data(), sizeof(double), kPoints, nullptr, 0, 0);
        sink += x[kPoints / 2] + y[kPoints / 3];
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_point"] =
        benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

BENCHMARK(BM_OurPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjPipeline)->Unit(benchmark::kMillisecond);

// One coordinate system of a kind, for our engine and as a PROJ definition.
struct System {
    int kind;
    double a, invF, centralMeridian, originLat, scale, falseNorth, falseEast;
    bool seven = false, plane = false;
};
constexpr double kPlaneCx = 12.5, kPlaneCy = -8.25, kPlaneTheta = 2.1e-5, kPlaneK = 1.0000123;
constexpr double kPlaneX0 = 3300000, kPlaneY0 = 500000;
// The height fit as the fix road applies it, a plane of the height anomaly over the grid.
constexpr double kFitA0 = 1.75, kFitA1 = 2.5e-6, kFitA2 = -1.25e-6, kFitN0 = 3400000, kFitE0 = 480000;

System SystemOfRow(int row) {
    switch (row) {
        case 0: return {0, 6378245.0, 298.3, 117, 0, 1, 0, 500000};                         // Gauss-Kruger
        case 1: return {1, 6378137.0, 298.257223563, 117, 0, 0.9996, 0, 500000};            // UTM zone 50
        case 2: return {2, 6378137.0, 298.257222101, 117, 30, 1, 1000, 38500000};          // TM with an origin
        case 3: return {3, 6378245.0, 298.3, 116.4, 39.9, 0.99975, 50000, 80000};          // stereographic
        case 4: return {4, 6378245.0, 298.3, 116.4, 39.9, 0.99975, 50000, 80000};          // double stereographic
        case 6: return {4, 6378245.0, 298.3, 117, 30, 0.99975, 0, 0};                      // the same at 30 N, 117 E
        default: return {0, 6378245.0, 298.3, 117, 0, 1, 0, 500000, true, true};          // GK, seven, plane
    }
}

CGeodesy EngineOf(const System& s) {
    CGeodesy g;
    g.SetEllipsoid(s.a, s.invF);
    g.SetProjection(s.kind, s.falseNorth, s.falseEast, s.centralMeridian, s.scale, s.originLat, 0);
    g.SetSevenPar(s.seven, kDx, kDy, kDz, kWx, kWy, kWz, kDk);
    g.SetPlaneFourPar(s.plane, kPlaneCx, kPlaneCy, kPlaneTheta, kPlaneK, kPlaneX0, kPlaneY0);
    g.SetFitPar(s.plane ? 1 : 0, kFitA0, kFitA1, kFitA2, 0, 0, 0, kFitN0, kFitE0);
    return g;
}

// The projection alone, as PROJ writes it: x is our north for the
// stereographic kinds (their grid north is the projection's x), our east for
// the transverse Mercator kinds.
std::string ProjProjection(const System& s) {
    char def[512];
    if (s.kind == 3 || s.kind == 4) {
        std::snprintf(def, sizeof def, "+proj=%s +a=%.17g +b=%.17g +lat_0=%.17gr +lon_0=%.17gr +k_0=%.17g +x_0=%.17g +y_0=%.17g",
                      s.kind == 4 ? "sterea" : "stere", s.a, s.a * (s.invF - 1) / s.invF, s.originLat * geo::kDegToRad,
                      s.centralMeridian * geo::kDegToRad, s.scale, s.falseNorth, s.falseEast);
    } else {
        std::snprintf(def, sizeof def, "+proj=tmerc +a=%.17g +rf=%.17g +lon_0=%.17gr +lat_0=%.17gr +k=%.17g +x_0=%.17g +y_0=%.17g",
                      s.a, s.invF, s.centralMeridian * geo::kDegToRad, s.originLat * geo::kDegToRad, s.scale,
                      s.falseEast, s.falseNorth);
    }
    return def;
}

// The plane block as a PROJ step (an affine on east, north).
std::string ProjPlane() {
    const double kc = kPlaneK * std::cos(kPlaneTheta), ks = kPlaneK * std::sin(kPlaneTheta);
    char step[512];
    std::snprintf(step, sizeof step, " +proj=affine +xoff=%.17g +yoff=%.17g +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g",
                  kPlaneCy + kPlaneY0 - kc * kPlaneY0 - ks * kPlaneX0, kPlaneCx + kPlaneX0 - kc * kPlaneX0 + ks * kPlaneY0,
                  kc, ks, -ks, kc);
    return step;
}

// Grid to WGS-84 as a PROJ pipeline: the plane block undone (an affine on
// east, north), the projection inverted, and the seven parameters undone (an
// affine between geocentric frames).
std::string ProjGridToWgs84(const System& s) {
    std::string p = "+proj=pipeline";
    char step[512];
    if (s.plane) p += " +step +inv" + ProjPlane();
    p += " +step +inv " + ProjProjection(s);
    if (s.seven) {
        const double k = 1 + kDk;
        std::snprintf(step, sizeof step,
                      " +step +proj=cart +a=%.17g +rf=%.17g +step +inv +proj=affine +xoff=%.17g +yoff=%.17g +zoff=%.17g "
                      "+s11=%.17g +s12=%.17g +s13=%.17g +s21=%.17g +s22=%.17g +s23=%.17g +s31=%.17g +s32=%.17g +s33=%.17g"
                      " +step +inv +proj=cart +ellps=WGS84",
                      s.a, s.invF, kDx, kDy, kDz, k, kWz, -kWy, -kWz, k, kWx, kWy, -kWx, k);
        p += step;
    }
    return p;
}

// Grid points of a system: the test points projected, or for the
// stereographic kinds points within a degree of the origin.
struct GridPoints {
    std::vector<double> north, east, h, lat, lon;
};

const GridPoints& GridPointsOf(int row) {
    static std::map<int, GridPoints> made;
    auto it = made.find(row);
    if (it != made.end()) return it->second;
    GridPoints& g = made[row];
    const System s = SystemOfRow(row);
    CGeodesy e = EngineOf(s);
    const Points& p = TestPoints();
    const bool stereo = s.kind == 3 || s.kind == 4;
    for (size_t i = 0; i < kPoints; ++i) {
        const double lat = stereo ? s.originLat + (p.lat[i] - 32.5) / 12.5 : p.lat[i];
        const double lon = stereo ? s.centralMeridian + (p.lon[i] - 117) / 3 : p.lon[i];
        double n, east, hh;
        e.Wgs84ToLocalGrid(lat, lon, p.h[i], n, east, hh);
        g.north.push_back(n);
        g.east.push_back(east);
        g.h.push_back(hh);
        g.lat.push_back(lat);
        g.lon.push_back(lon);
    }
    return g;
}

void SetPerPoint(benchmark::State& state) {
    state.counters["ns_per_point"] =
        benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Ours and PROJ side by side: each keeps its answers, and the largest
// difference between the two (on the ground, metres) is reported with PROJ's row.
struct Answers {
    std::vector<double> first, second;
};
std::map<std::string, Answers>& Kept() {
    static std::map<std::string, Answers> kept;
    return kept;
}

// Largest difference of two answers in metres; angles (radians) by the earth's radius.
double LargestDifference(const Answers& a, const Answers& b, bool angles, const std::vector<double>& lat) {
    double worst = 0;
    for (size_t i = 0; i < a.first.size() && i < b.first.size(); ++i) {
        double d1 = a.first[i] - b.first[i], d2 = a.second[i] - b.second[i];
        if (angles) {
            d1 *= 6378137.0;
            d2 *= 6378137.0 * std::cos(lat[i] * M_PI / 180);
        }
        worst = std::max(worst, std::hypot(d1, d2));
    }
    return worst;
}

void ReportDifference(benchmark::State& state, const std::string& ours, const std::string& proj, bool angles,
                      const std::vector<double>& lat) {
    auto& kept = Kept();
    if (kept.count(ours) && kept.count(proj))
        state.counters["largest_difference_m"] = LargestDifference(kept[ours], kept[proj], angles, lat);
}

// One pair measured in turns. Both sides convert the same points, the same
// number of them, on this thread: in every pass over the million points they
// take slices of kSlice points in turn (ours first in even slices, PROJ first
// in odd ones), each slice timed by the thread's CPU clock. The benchmark's own
// time is one side's slices (the other's are paused out of it); the ratio of
// the two sides' slice times, kept as "paired_ratio", compares them over the
// same moments, so that a change of the machine's pace (another program
// starting on the same core, a slow phase lasting seconds) meets both alike
// where two runs one after the other would each meet a different part of it.
constexpr size_t kSlice = 10000;

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// PROJ's side of a pair: a transformation over x, y (and z) refilled from
// the inputs before each slice (untimed), its answers kept as (y, x).
struct ProjSide {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    PJ_DIRECTION direction = PJ_FWD;
    const std::vector<double>*x0 = nullptr, *y0 = nullptr, *z0 = nullptr;
    std::vector<double> x, y, z;
    ProjSide(const std::string& def, PJ_DIRECTION dir, const std::vector<double>& xs, const std::vector<double>& ys,
             const std::vector<double>* zs)
        : ctx(proj_context_create()), direction(dir), x0(&xs), y0(&ys), z0(zs), x(kPoints), y(kPoints) {
        pj = proj_create(ctx, def.c_str());
        if (zs) z.resize(kPoints);
    }
    ~ProjSide() {
        if (pj) proj_destroy(pj);
        proj_context_destroy(ctx);
    }
    void Refill(size_t at, size_t n) {
        std::copy_n(x0->begin() + at, n, x.begin() + at);
        std::copy_n(y0->begin() + at, n, y.begin() + at);
        if (z0) std::copy_n(z0->begin() + at, n, z.begin() + at);
    }
    void Run(size_t at, size_t n) {
        proj_trans_generic(pj, direction, x.data() + at, sizeof(double), n, y.data() + at, sizeof(double), n,
                           z0 ? z.data() + at : nullptr, z0 ? sizeof(double) : 0, z0 ? n : 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(x.data());
    }
};

// Runs the pair in turns; the benchmark's time is ours when timeOurs, else
// PROJ's. Reports the time per point of the timed side and the ratio of the
// two sides' slice times.
template <class Ours>
void RunInTurns(benchmark::State& state, bool timeOurs, Ours&& ours, ProjSide& proj) {
    if (!proj.pj) {
        state.SkipWithError("PROJ refused the pipeline");
        return;
    }
    double oursCpu = 0, projCpu = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < kPoints; at += kSlice) {
            const size_t n = std::min(kSlice, kPoints - at);
            const bool oursFirst = (at / kSlice) % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursTurn = (turn == 0) == oursFirst;
                state.PauseTiming();
                if (!oursTurn) proj.Refill(at, n);
                if (oursTurn == timeOurs) state.ResumeTiming();
                const double t0 = ThreadCpuSeconds();
                if (oursTurn)
                    ours(at, n);
                else
                    proj.Run(at, n);
                (oursTurn ? oursCpu : projCpu) += ThreadCpuSeconds() - t0;
                if (oursTurn != timeOurs) state.ResumeTiming();
            }
        }
    }
    SetPerPoint(state);
    if (projCpu > 0) state.counters["paired_ratio"] = oursCpu / projCpu;
}

void GridToWgs84Pair(benchmark::State& state, bool ours) {
    const int row = static_cast<int>(state.range(0));
    const GridPoints& g = GridPointsOf(row);
    CGeodesy e = EngineOf(SystemOfRow(row));
    Answers out;
    out.first.resize(kPoints);
    out.second.resize(kPoints);
    ProjSide proj(ProjGridToWgs84(SystemOfRow(row)), PJ_FWD, g.east, g.north, &g.h);
    RunInTurns(state, ours, [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i) {
            double b, l, h;
            e.LocalGridToWgs84(g.north[i], g.east[i], g.h[i], b, l, h);
            out.first[i] = b * geo::kDegToRad;
            out.second[i] = l * geo::kDegToRad;
        }
        benchmark::DoNotOptimize(out.first.data());
    }, proj);
    const std::string key = std::to_string(row);
    if (ours) {
        Kept()["ours/" + key] = std::move(out);
    } else {
        Kept()["proj/" + key] = {proj.y, proj.x};
        ReportDifference(state, "ours/" + key, "proj/" + key, true, g.lat);
    }
}

void BM_OurGridToWgs84(benchmark::State& state) { GridToWgs84Pair(state, true); }
void BM_ProjGridToWgs84(benchmark::State& state) { GridToWgs84Pair(state, false); }


// WGS-84 to the grid as a PROJ pipeline: the seven parameters (cartesian,
// Helmert, cartesian back), the projection, the plane block (an affine on east,
// north) and the height fit (an affine giving the height less the anomaly).
std::string ProjWgs84ToGrid(const System& s) {
    std::string p = "+proj=pipeline";
    char step[768];
    if (s.seven) {
        std::snprintf(step, sizeof step,
                      " +step +proj=cart +ellps=WGS84 +step +proj=helmert +convention=coordinate_frame +x=%.17g +y=%.17g"
                      " +z=%.17g +rx=%.17g +ry=%.17g +rz=%.17g +s=%.17g +step +inv +proj=cart +a=%.17g +rf=%.17g",
                      kDx, kDy, kDz, kWx * 206264.8062471, kWy * 206264.8062471, kWz * 206264.8062471, kDk * 1e6, s.a,
                      s.invF);
        p += step;
    }
    p += " +step " + ProjProjection(s);
    if (s.plane) {
        p += " +step" + ProjPlane();
        std::snprintf(step, sizeof step, " +step +proj=affine +zoff=%.17g +s31=%.17g +s32=%.17g +s33=1",
                      -kFitA0 + kFitA1 * kFitN0 + kFitA2 * kFitE0, -kFitA2, -kFitA1);
        p += step;
    }
    return p;
}

// WGS-84 to the grid, ours per point with the height fit where the system has it.
struct OurWgs84ToGrid {
    const GridPoints& g;
    CGeodesy e;
    bool fit;
    Answers out;
    std::vector<double> heights;
    explicit OurWgs84ToGrid(int row)
        : g(GridPointsOf(row)), e(EngineOf(SystemOfRow(row))), fit(e.Fit().mode != 0), heights(kPoints) {
        out.first.resize(kPoints);
        out.second.resize(kPoints);
    }
    void operator()(size_t at, size_t n) {
        const Points& p = TestPoints();
        for (size_t i = at; i < at + n; ++i) {
            double north, east, h;
            e.Wgs84ToLocalGrid(g.lat[i], g.lon[i], p.h[i], north, east, h);
            if (fit) h -= e.FitHeightAnomaly(north, east);
            out.first[i] = north;
            out.second[i] = east;
            heights[i] = h;
        }
        benchmark::DoNotOptimize(out.first.data());
        benchmark::DoNotOptimize(heights.data());
    }
};

struct ProjWgs84Inputs {
    std::vector<double> lon, lat;
    explicit ProjWgs84Inputs(const GridPoints& g) : lon(kPoints), lat(kPoints) {
        for (size_t i = 0; i < kPoints; ++i) {
            lon[i] = g.lon[i] * geo::kDegToRad;
            lat[i] = g.lat[i] * geo::kDegToRad;
        }
    }
};

void Wgs84ToGridPair(benchmark::State& state, bool ours) {
    const int row = static_cast<int>(state.range(0));
    OurWgs84ToGrid side(row);
    const ProjWgs84Inputs in(side.g);
    ProjSide proj(ProjWgs84ToGrid(SystemOfRow(row)), PJ_FWD, in.lon, in.lat, &TestPoints().h);
    RunInTurns(state, ours, side, proj);
    const std::string key = "fwd/tm/" + std::to_string(row);
    if (ours) {
        Kept()["ours/" + key] = std::move(side.out);
    } else {
        Kept()["proj/" + key] = {proj.y, proj.x};
        ReportDifference(state, "ours/" + key, "proj/" + key, false, side.g.lat);
    }
}

void BM_OurWgs84ToGrid(benchmark::State& state) { Wgs84ToGridPair(state, true); }
void BM_ProjWgs84ToGrid(benchmark::State& state) { Wgs84ToGridPair(state, false); }


void Stereo(benchmark::State& state, bool forward, bool ours) {
    const int row = static_cast<int>(state.range(0));
    const System s = SystemOfRow(row);
    const int kind = s.kind;
    const GridPoints& g = GridPointsOf(row);
    Answers out;
    out.first.resize(kPoints);
    out.second.resize(kPoints);
    std::vector<double> lon, lat;
    if (forward) {
        lon.resize(kPoints);
        lat.resize(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            lon[i] = g.lon[i] * geo::kDegToRad;
            lat[i] = g.lat[i] * geo::kDegToRad;
        }
    }
    ProjSide proj(ProjProjection(s), forward ? PJ_FWD : PJ_INV, forward ? lon : g.north, forward ? lat : g.east, nullptr);
    CGeodesy e = EngineOf(s);
    RunInTurns(state, ours, [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i) {
            if (forward)
                e.BlhToGrid(kind, g.lat[i], g.lon[i], out.first[i], out.second[i]);
            else
                e.GridToBlh(kind, g.north[i], g.east[i], out.first[i], out.second[i]);
        }
        benchmark::DoNotOptimize(out.first.data());
    }, proj);
    const std::string dir = forward ? "/fwd/" : "/inv/";
    if (ours) {
        Kept()["ours" + dir + std::to_string(row)] = std::move(out);
    } else {
        // PROJ's forward gives north, east in x, y; its inverse longitude,
        // latitude: ours latitude, longitude.
        Answers answers = forward ? Answers{proj.x, proj.y} : Answers{proj.y, proj.x};
        Kept()["proj" + dir + std::to_string(row)] = std::move(answers);
        ReportDifference(state, "ours" + dir + std::to_string(row), "proj" + dir + std::to_string(row), !forward,
                         g.lat);
    }
}

void BM_OurStereoForward(benchmark::State& state) { Stereo(state, true, true); }
void BM_ProjStereoForward(benchmark::State& state) { Stereo(state, true, false); }
void BM_OurStereoInverse(benchmark::State& state) { Stereo(state, false, true); }
void BM_ProjStereoInverse(benchmark::State& state) { Stereo(state, false, false); }

// Each of ours right before PROJ's on the same system, so that the two of a
// pair meet the same load: WGS-84 to the grid (rows 0-2 the projection alone,
// row 5 with seven parameters, the plane block and the height fit), the way
// back (rows 0-2, and 5 with seven parameters and the plane block), and the
// two stereographic kinds both ways (rows 3 and 4), with the double
// stereographic's forward also at 30 N, 117 E (row 6).
void RegisterSideBySide() {
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char *ours, *proj;
        Fn ourFn, projFn;
        std::vector<int> rows;
    } pairs[] = {
        {"BM_OurWgs84ToGrid", "BM_ProjWgs84ToGrid", BM_OurWgs84ToGrid, BM_ProjWgs84ToGrid, {0, 1, 2, 5}},
        {"BM_OurGridToWgs84", "BM_ProjGridToWgs84", BM_OurGridToWgs84, BM_ProjGridToWgs84, {0, 1, 2, 5}},
        {"BM_OurStereoForward", "BM_ProjStereoForward", BM_OurStereoForward, BM_ProjStereoForward, {3, 4, 6}},
        {"BM_OurStereoInverse", "BM_ProjStereoInverse", BM_OurStereoInverse, BM_ProjStereoInverse, {3, 4}},
    };
    for (const auto& p : pairs)
        for (int row : p.rows) {
            benchmark::RegisterBenchmark(p.ours, p.ourFn)->Arg(row)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(p.proj, p.projFn)->Arg(row)->Unit(benchmark::kMillisecond);
        }
}

// Collects each run's time per point and prints, for every pair of ours and
// PROJ's (BM_OurX and BM_ProjX), the ratio of the two medians. Of the summary
// rows that repetitions add (mean, median, stddev, cv) only the median is used,
// and only when the runs themselves were not reported
// (--benchmark_report_aggregates_only): a standard deviation is no time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const bool ours = name.rfind("BM_Our", 0) == 0, proj = name.rfind("BM_Proj", 0) == 0;
            if (!ours && !proj) continue;
            std::string key = name.substr(ours ? 6 : 7);
            key = key.substr(0, key.find("_median"));
            const double perPoint = r.GetAdjustedCPUTime() / kPoints;
            Side& side = ours ? sides_[key].first : sides_[key].second;
            if (r.run_type == Run::RT_Iteration)
                side.runs.push_back(perPoint);
            else if (r.aggregate_name == "median")
                side.medianRow = perPoint;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [key, pair] : sides_) {
            const double ours = pair.first.Median(), proj = pair.second.Median();
            if (ours > 0 && proj > 0) std::printf("time per point, ours / PROJ (medians), %s: %.3f\n", key.c_str(), ours / proj);
        }
    }

private:
    struct Side {
        std::vector<double> runs;
        double medianRow = 0;
        double Median() const {
            if (runs.empty()) return medianRow;
            std::vector<double> v = runs;
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
    };
    std::map<std::string, std::pair<Side, Side>> sides_;
};

}  // namespace

void* operator new(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

// Text in, text out, like cct: the same work for both programs, start-up included.
int Convert() {
    CGeodesy g = OurEngine();
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        char* at = line;
        const double lon = std::strtod(at, &at), lat = std::strtod(at, &at), h = std::strtod(at, &at);
        double n, e, hh;
        g.Wgs84ToLocalGrid(lat, lon, h, n, e, hh);
        std::printf("%.4f %.4f %.4f\n", e, n, hh);
    }
    return std::ferror(stdin) || std::fflush(stdout) ? 1 : 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--convert") return Convert();
    RegisterSideBySide();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
