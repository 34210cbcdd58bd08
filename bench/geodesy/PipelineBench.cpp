// WGS-84 to local grid on 1,000,000 points: our pipeline against PROJ's
// proj_trans_generic on the equivalent pipeline (cartesian, Helmert,
// inverse cartesian, tmerc), side by side in one process.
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
#include <new>
#include <string>
#include <vector>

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

// Collects each run's time per point and prints the ratio of the two medians.
// Of the summary rows that repetitions add (mean, median, stddev, cv) only the
// median is used, and only when the runs themselves were not reported
// (--benchmark_report_aggregates_only): a standard deviation is no time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool ours = r.benchmark_name().find("Our") != std::string::npos;
            const bool proj = r.benchmark_name().find("Proj") != std::string::npos;
            const double perPoint = r.GetAdjustedCPUTime() / kPoints;
            if (r.run_type == Run::RT_Iteration) {
                if (ours) ours_.push_back(perPoint);
                if (proj) proj_.push_back(perPoint);
            } else if (r.aggregate_name == "median") {
                if (ours) oursMedianRow_ = perPoint;
                if (proj) projMedianRow_ = perPoint;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double ours = ours_.empty() ? oursMedianRow_ : Median(ours_);
        const double proj = proj_.empty() ? projMedianRow_ : Median(proj_);
        if (ours > 0 && proj > 0) std::printf("time per point, ours / PROJ (medians): %.3f\n", ours / proj);
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::vector<double> ours_, proj_;
    double oursMedianRow_ = 0, projMedianRow_ = 0;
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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
