// Loading the parameter set happens at start-up and at every project switch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/base/DeviceFs.h"
#include "shell/settings/ParamFile.h"
#include "shell/settings/ParameterSet.h"

namespace {

const std::wstring kConfig = L"\\Application Data\\Config";

std::string Fixture() {
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/shell/PublicPar_custom.gbk", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder name carries the process id, so two runs at once do not share files. SetDeviceRoot
// comes before the calls that take device paths, and the destructor removes the whole tree.
struct BenchRoot {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("pelagor-shell-bench-" + std::to_string(::getpid()));
    BenchRoot() {
        std::filesystem::create_directories(root);
        SetDeviceRoot(root.string());
        CreateDirectoryW(kConfig);
        // std::ofstream needs a host path, hence the conversion. The temporary stream closes at
        // the end of the statement, so the file is complete before timing starts.
        std::ofstream(*ResolveHostPath(ParameterFilePath(kConfig)), std::ios::binary) << Fixture();
    }
    ~BenchRoot() { std::filesystem::remove_all(root); }
};

void BM_LoadParameterFile(benchmark::State& state) {
    BenchRoot root;
    for (auto _ : state) {
        // A fresh set with defaults keeps one pass from building on the last; filling it is part
        // of the measured time.
        ParameterSet p;
        SetDefaultParameters(p);
        benchmark::DoNotOptimize(LoadParameters(p, kConfig));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_LoadParameterFile);

// The key lookups alone, on text already in memory.
void BM_LookupKeysInText(benchmark::State& state) {
    CParamFile file;
    // Loaded once outside the loop, so the load does not count towards the lookups.
    file.LoadBytes(Fixture());
    for (auto _ : state) {
        int32_t n = 0;
        double d = 0;
        std::wstring s;
        benchmark::DoNotOptimize(file.ReadInt(L"SurveillePar.bSendRecordData", n));
        benchmark::DoNotOptimize(file.ReadDouble(L"RecordPar.AntPar.dHgt", d));
        benchmark::DoNotOptimize(file.ReadString(L"RealtimePar.strNetMountpoint", s));
    }
}
BENCHMARK(BM_LookupKeysInText);

void BM_SaveParameterFile(benchmark::State& state) {
    BenchRoot root;
    // The set saved holds the defaults, not the fixture's values.
    ParameterSet p;
    SetDefaultParameters(p);
    for (auto _ : state) benchmark::DoNotOptimize(SaveParameters(p, kConfig));
}
BENCHMARK(BM_SaveParameterFile);

}  // namespace
