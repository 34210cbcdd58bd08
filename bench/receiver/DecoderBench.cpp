// Receiver decoding speed: a 100 MB capture from the simulator fed in read-
// sized chunks, the same amount of wrong-baud garbage, and one fix from its
// bytes to a filled solution record.
#include "receiver/BinDecoder.h"
#include "receiver/SolutionFill.h"
#include "sim/SimEngine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr size_t kCaptureBytes = 100u << 20;
constexpr size_t kReadChunk = 4096;

// A simulated session with every message on, tiled up to the capture size.
const std::vector<uint8_t>& Capture()
{
    static const std::vector<uint8_t> capture = [] {
        sim::ModelConfig config;
        config.acquireSeconds = 0;
        sim::SimEngine engine(config);
        const std::string setup = "$JBIN,1,10\r\n$JBIN,2,10\r\n$JBIN,99,1\r\n$JBIN,96,5\r\n$JBIN,95,1\r\n$JBIN,94,1\r\n$JI\r\n";
        engine.OnMainInput(reinterpret_cast<const uint8_t*>(setup.data()), setup.size(), 0.0);
        std::vector<uint8_t> session;
        for (int tenth = 0; tenth < 6000; ++tenth) {
            engine.AdvanceTo(tenth / 10.0);
            const sim::Bytes out = engine.TakeMainOutput();
            session.insert(session.end(), out.begin(), out.end());
        }
        std::vector<uint8_t> all;
        all.reserve(kCaptureBytes + session.size());
        while (all.size() < kCaptureBytes) all.insert(all.end(), session.begin(), session.end());
        all.resize(kCaptureBytes);
        return all;
    }();
    return capture;
}

// What a receiver at another baud rate looks like: random bytes, with "$" and
// "$BIN" starts sprinkled in.
const std::vector<uint8_t>& Garbage()
{
    static const std::vector<uint8_t> garbage = [] {
        std::mt19937 rng(7);
        std::vector<uint8_t> g(kCaptureBytes);
        for (size_t i = 0; i < g.size(); ++i) g[i] = uint8_t(rng());
        for (size_t i = 0; i + 8 < g.size(); i += 97) std::copy_n("$BIN\x01\x00\x40\x00", 8, g.begin() + long(i));
        return g;
    }();
    return garbage;
}

void FeedAll(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    size_t blocks = 0;
    for (auto _ : state) {
        CBinDecoder decoder;
        for (size_t at = 0; at < bytes.size(); at += kReadChunk) {
            decoder.Parse(bytes.data() + at, std::min(kReadChunk, bytes.size() - at));
            blocks += decoder.DecodedIds().size();
        }
        benchmark::DoNotOptimize(decoder.Position());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["blocks"] = double(blocks) / double(state.iterations());
}

void BM_DecodeSimulatedCapture(benchmark::State& state) { FeedAll(state, Capture()); }
BENCHMARK(BM_DecodeSimulatedCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeWrongBaudGarbage(benchmark::State& state) { FeedAll(state, Garbage()); }
BENCHMARK(BM_DecodeWrongBaudGarbage)->Unit(benchmark::kMillisecond)->Iterations(3);

// One position block's bytes to a filled record, as the main frame handles a fix.
void BM_OneFixToSolutionRecord(benchmark::State& state)
{
    sim::ModelConfig config;
    config.acquireSeconds = 0;
    sim::SimEngine engine(config);
    engine.AdvanceTo(0.0);
    const sim::Bytes block = engine.TakeMainOutput();  // position and DOP at power-up
    CBinDecoder decoder;
    SolutionRecord record;
    for (auto _ : state) {
        decoder.Parse(block.data(), block.size());
        if (decoder.WasDecoded(kMsgPosition)) FillSolutionFromDecoder(record, decoder);
        benchmark::DoNotOptimize(record);
    }
    if (record.valid != 1) state.SkipWithError("no fix decoded");
}
BENCHMARK(BM_OneFixToSolutionRecord);

}  // namespace

BENCHMARK_MAIN();
