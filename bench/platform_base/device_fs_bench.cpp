// GetFileAttributesW is called per map tile per render: it must stay cheap, both
// when the caller spells the path as stored and when only the case differs.
#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"
#include "bench/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

class BenchRoot {
public:
    BenchRoot()
    {
        host_ = MakeScratchFolder("pelagor-bench-");
        SetDeviceRoot(host_);
        CreateDirectoryW(L"\\Application Data\\Tiles");
        for (int i = 0; i < 200; ++i) {
            CFile f;
            f.Open(L"\\Application Data\\Tiles\\Tile" + std::to_wstring(i) + L".JPG", CFile::modeCreate | CFile::modeWrite);
        }
        // Tile folders are written once and read on every render: age them.
        for (const char* folder : {"", "/Application Data", "/Application Data/Tiles"}) {
            const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            utimensat(AT_FDCWD, (host_ + folder).c_str(), old, 0);
        }
    }
    ~BenchRoot() { std::filesystem::remove_all(host_); }

private:
    std::string host_;
};

// One device root for every benchmark here.
void UseBenchRoot()
{
    static BenchRoot root;
}

void BM_GetFileAttributes(benchmark::State& state)
{
    UseBenchRoot();
    const wchar_t* path = state.range(0) == 0 ? L"\\Application Data\\Tiles\\Tile150.JPG"
                        : state.range(0) == 1 ? L"\\application data\\tiles\\tile150.jpg"
                                              : L"\\Application Data\\Tiles\\Missing.JPG";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesW(path));
}
BENCHMARK(BM_GetFileAttributes)->Arg(0)->Arg(1)->Arg(2);

} // namespace

namespace {

// Saving a settings file and appending a point record are bound by fsync: these
// show what one save or one recorded point costs on this disk.
void BM_SafeWriteSettingsFile(benchmark::State& state)
{
    UseBenchRoot();
    const std::string settings(4096, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(SafeWriteFile(L"\\Application Data\\PelagorSystem", settings));
}
BENCHMARK(BM_SafeWriteSettingsFile);

void BM_AppendPointRecord(benchmark::State& state)
{
    UseBenchRoot();
    const std::string record = "P0012,3825471.1234,38512345.5678,45.123,4,2024-05-01 10:21:33\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(AppendRecord(L"\\Application Data\\points.txt", record));
}
BENCHMARK(BM_AppendPointRecord);

} // namespace
