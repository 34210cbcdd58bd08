// Code page conversion and formatting run on every line of every text file.
#include "platform/base/Format.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A typical point-file line: mostly ASCII with a Chinese name.
const std::wstring kLine = L"测量点P0012,3825471.1234,38512345.5678,45.123,固定解,2024-05-01 10:21:33\r\n";
// Same record without the Chinese characters, so the two arguments of the conversion benchmarks
// differ mainly in how much non-ASCII text they carry.
const std::wstring kAsciiLine = L"P0012,3825471.1234,38512345.5678,45.123,4,2024-05-01 10:21:33\r\n";

void BM_WideToMb(benchmark::State& state)
{
    // Argument 0 picks the ASCII line and 1 the mixed one.
    const std::wstring& line = state.range(0) ? kLine : kAsciiLine;
    for (auto _ : state)
        benchmark::DoNotOptimize(WideToMb(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_WideToMb)->Arg(0)->Arg(1);

void BM_MbToWide(benchmark::State& state)
{
    // Converted once before the loop, so only the way back to wide text is timed; the byte count
    // is then that of the multibyte form.
    const std::string line = WideToMb(state.range(0) ? kLine : kAsciiLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(MbToWide(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_MbToWide)->Arg(0)->Arg(1);

void BM_MbToWideLargeFile(benchmark::State& state)
{
    std::string text;
    // Whole lines are appended until the text holds at least 1,048,576 bytes, so it may run over
    // by less than one line and no character is cut at the end.
    while (text.size() < (1u << 20))
        text += WideToMb(kLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(MbToWide(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MbToWideLargeFile);

void BM_FormatWSettingsLine(benchmark::State& state)
{
    // Ten decimals turn 114.123456789012 into 114.1234567890 inside the line.
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatW(L"[%s]%.10f", L"CentralMeridian", 114.123456789012));
}
BENCHMARK(BM_FormatWSettingsLine);

void BM_FormatWPointRecord(benchmark::State& state)
{
    // The zero-padded fields turn 5, 1 into 05-01, giving 2024-05-01 10:21:33.
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatW(L"%s,%.4f,%.4f,%.3f,%d,%04d-%02d-%02d %02d:%02d:%02d\r\n", L"测量点P0012",
                                         3825471.1234, 38512345.5678, 45.123, 4, 2024, 5, 1, 10, 21, 33));
}
BENCHMARK(BM_FormatWPointRecord);

void BM_ParseDouble(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseDouble(L"38512345.5678"));
}
BENCHMARK(BM_ParseDouble);

} // namespace
