// Shapefile reading and map drawing at survey-background sizes: 200,000
// points and 20,000 polygons of 250 vertices (5 M vertices), generated here.
//   gis_bench                 runs the benchmarks on data in a fresh folder
//   gis_bench --make DIR      only writes the two sets into DIR
//   gis_bench --make-points DIR NAME N   writes N points as DIR/NAME.shp
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "gis/FeatureRenderer.h"
#include "bench/ScratchFolder.h"
#include "gis/GisMap.h"
#include "gis/ShapefileReader.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/gdi/DC.h"

using namespace pelagor::gis;

namespace {

constexpr int kPoints = 200000;
constexpr int kPolygons = 20000;
constexpr int kRingVertices = 250;
// Data lie in a 20 km x 10 km block of UTM zone 50 (file X east, Y north).
constexpr double kEast0 = 400000, kNorth0 = 3400000;

ProjectedCSDef Utm50() {
    ProjectedCSDef p;
    p.name = L"WGS_1984_UTM_Zone_50N";
    p.geographic.name = L"GCS_WGS_1984";
    p.geographic.datumName = L"D_WGS_1984";
    p.geographic.spheroid = {L"WGS_1984", 6378137.0, 0, 298.257223563};
    p.geographic.primeMeridian = {L"Greenwich", 0};
    p.geographic.angularUnit = {L"Degree", 0.0174532925199433};
    p.projectionName = L"Transverse_Mercator";
    p.parameters = {{L"False_Easting", 500000}, {L"False_Northing", 0}, {L"Central_Meridian", 117},
                    {L"Scale_Factor", 0.9996}, {L"Latitude_Of_Origin", 0}};
    p.linearUnit = {L"Meter", 1};
    return p;
}

CFeatureClass* ExportLayer(CGisMap& map, const std::wstring& path, int shapeType) {
    CFeatureClass* ds = map.CreateLayer(path, shapeType);
    auto info = std::make_unique<CLayerInfo>(map.GetLayerList()->GetCount() + 1, ds->GetName());
    info->SetFeatureClass(ds);
    map.GetLayerList()->Add(std::make_unique<CMapLayer>(std::move(info)));
    ds->GetFieldTable()->AddField("ID", "ID", kFieldInt, 10);
    ds->GetFieldTable()->AddField("Name", "Name", kFieldString, 12);
    ds->SetProjectedCS(Utm50());
    return ds;
}

// `count` points with an ID and a name each, as DIR/NAME.shp.
bool MakePoints(CGisMap& map, const std::wstring& name, int count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> east(0, 20000), north(0, 10000);
    const std::wstring path = L"\\" + name + L".shp";
    ExportLayer(map, path, kShapePoint);
    for (int i = 1; i <= count; ++i)
        map.AddPointFeatures(CGeoPoint(kEast0 + east(rng), kNorth0 + north(rng)),
                             {std::to_wstring(i), L"P" + std::to_wstring(i)});
    ScriptedMessageBoxes quiet;
    return map.ExportLayerToShapefile(path, map.GetLayerList()->GetCount() - 1) == 1;
}

bool MakeData(const std::string& dir) {
    if (!SetDeviceRoot(dir)) return false;
    CGisMap map;
    if (!MakePoints(map, L"points", kPoints)) return false;
    ExportLayer(map, L"\\polygons.shp", kShapePolygon);
    std::vector<GeoXY> ring(kRingVertices);
    for (int i = 0; i < kPolygons; ++i) {
        const double ce = kEast0 + 50 + 100 * (i % 200), cn = kNorth0 + 50 + 100 * (i / 200);
        for (int k = 0; k < kRingVertices; ++k) {
            const double a = 2 * M_PI * k / kRingVertices, r = 30 + 10 * std::sin(5 * a);
            ring[k] = {ce + r * std::cos(a), cn + r * std::sin(a)};
        }
        map.AddPolygonFeatures(ring, {std::to_wstring(i + 1), L"Lot" + std::to_wstring(i + 1)});
    }
    ScriptedMessageBoxes quiet;
    return map.ExportLayerToShapefile(L"\\polygons.shp", 1) == 1;
}

std::string g_dir;

void EnsureData() {
    if (!g_dir.empty()) return;
    g_dir = MakeScratchFolder("pelagor-gis-bench-");
    if (g_dir.empty() || !MakeData(g_dir)) {
        std::fprintf(stderr, "cannot write the benchmark data\n");
        std::exit(1);
    }
}

void BM_ReadShapefile(benchmark::State& state, const wchar_t* path) {
    EnsureData();
    for (auto _ : state) {
        CFeatureClassRegistry registry;
        CShapefileReader reader(path, &registry);
        CFeatureClass* ds = reader.Import(nullptr);
        if (!ds) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(ds);
    }
}
BENCHMARK_CAPTURE(BM_ReadShapefile, points_200k, L"\\points.shp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadShapefile, polygons_5M_vertices, L"\\polygons.shp")->Unit(benchmark::kMillisecond);

// A full redraw of a 480 x 538 map with both layers and their labels.
void BM_Redraw(benchmark::State& state) {
    EnsureData();
    CGisMap map;
    map.OpenShapefileLayer(L"\\polygons.shp", nullptr);
    map.OpenShapefileLayer(L"\\points.shp", nullptr);
    const double metresPerPixel = state.range(0) / 100.0;
    // Centre of the data block, engine X north and Y east.
    map.SetView(kNorth0 + 5000 - 269 * metresPerPixel, kEast0 + 10000 - 240 * metresPerPixel, metresPerPixel,
                RECT{0, 0, 480, 538});
    auto surface = std::make_shared<Surface>(480, 538);
    DC dc(surface, POINT{0, 0}, RECT{0, 0, 480, 538});
    for (auto _ : state) {
        map.FillBackground(dc, 0, 0, 480, 538);
        map.DrawLayers(dc);
    }
}
// 2 m per pixel (about 1 km across, a typical survey zoom) and 40 m (the whole block).
BENCHMARK(BM_Redraw)->Arg(200)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) return MakeData(argv[2]) ? 0 : 1;
    if (argc >= 5 && std::strcmp(argv[1], "--make-points") == 0) {
        CGisMap map;
        return SetDeviceRoot(argv[2]) && MakePoints(map, Utf8ToWide(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir);
    return 0;
}
