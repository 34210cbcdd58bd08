// GetFileAttributesW is called per map tile per render: it must stay cheap, both
// when the caller spells the path as stored and when only the case differs.
#include "platform/base/DeviceFs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

class BenchRoot {
public:
    BenchRoot()
    {
        char pattern[] = "/tmp/pelagor-bench-XXXXXX";
        host_ = mkdtemp(pattern);
        SetDeviceRoot(host_);
        CreateDirectoryW(L"\\Application Data\\Tiles");
        for (int i = 0; i < 200; ++i) {
            CFile f;
            f.Open(L"\\Application Data\\Tiles\\Tile" + std::to_wstring(i) + L".JPG", CFile::modeCreate | CFile::modeWrite);
        }
    }
    ~BenchRoot() { std::filesystem::remove_all(host_); }

private:
    std::string host_;
};

void BM_GetFileAttributes(benchmark::State& state)
{
    static BenchRoot root;
    const wchar_t* path = state.range(0) == 0 ? L"\\Application Data\\Tiles\\Tile150.JPG"
                        : state.range(0) == 1 ? L"\\application data\\tiles\\tile150.jpg"
                                              : L"\\Application Data\\Tiles\\Missing.JPG";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesW(path));
}
BENCHMARK(BM_GetFileAttributes)->Arg(0)->Arg(1)->Arg(2);

} // namespace
