// Cost of one second of live data on the UI thread: a receiver second (position,
// DOP and channel blocks) through the fix road with grid conversion and the
// "$NAV," sentence, and a caster second of RTCM 2 through the correction road;
// and the RTCM 2 decoder alone on a long stream of corrections.
//   live_bench --make-rtcm2 FILE   writes that stream (for bench/live/compare_with_gpsdecode.sh)
//   live_bench --rtcm2 FILE        decodes FILE and prints how many messages of each type it held
#include "shell/live/CorrectionRoad.h"
#include "shell/live/FixRoad.h"
#include "sim/BinEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class NullFixHost : public IFixRoadHost {
public:
    explicit NullFixHost(CGeodesy& g) : geodesy(g) {}
    void WgsToLocal(double lat, double lon, double h, double& n, double& e, double& up) override
    {
        geodesy.Wgs84ToLocalGrid(lat, lon, h, n, e, up);
    }
    void ReceiverDataArrived() override {}
    bool NmeaPortIsOpen() override { return false; }
    void WriteNmea(const std::wstring&) override {}
    void SendToPositionClients(const std::string& bytes) override { sent += bytes.size(); }
    void SendSolutionToRecordDialog() override {}
    void RunAutomaticRecording() override {}
    void DistributeSolution(bool) override {}
    bool ReferenceStation(double xyz[3]) override
    {
        xyz[0] = -2176345.12, xyz[1] = 4976122.88, xyz[2] = 3562419.23;
        return true;
    }
    bool StaticRecordingOn() override { return false; }
    bool StaticHasHeader() override { return true; }
    void StaticWriteHeader(const SolutionRecord&) override {}
    void StaticAppend(const uint8_t*, size_t) override {}
    void StaticElapsed(uint32_t) override {}
    CGeodesy& geodesy;
    size_t sent = 0;
};

void BM_FixRoadOneReceiverSecond(benchmark::State& state)
{
    CoordSysParams cs;
    cs.szdDa = 6378137.0, cs.szdDf = 298.257223563, cs.szdCenter = 117.0, cs.szlTy = 500000.0, cs.szdTk = 1.0;
    CGeodesy geodesy;
    geodesy.Load(cs);
    ParameterSet settings;
    settings.m_UnitPar.strZone = L"8";
    CNmeaOutput nmea;
    SolutionRecord live;
    NullFixHost host(geodesy);
    CFixRoad road(host, settings, geodesy, cs, nmea, live);
    sim::PositionFields p;
    p.satsUsed = 9, p.week = 2400, p.secondsOfWeek = 345600, p.latitude = 39.9, p.longitude = 116.4, p.navMode = 4;
    sim::DopFields d;
    d.trackedMask = 0xFFF, d.usedMask = 0x1FF, d.hdop = 0.9, d.vdop = 1.3;
    std::array<sim::ChannelFields, 12> channels{};
    for (int i = 0; i < 12; ++i)
        channels[size_t(i)] = {uint8_t(i + 1), 1, uint8_t(10 + 6 * i), uint16_t(30 * i), 40.0};
    sim::Bytes second = sim::EncodePosition(p);
    for (const sim::Bytes& b : {sim::EncodePosition(p), sim::EncodeDop(d), sim::EncodeChannels(2400, 345600, channels)})
        second.insert(second.end(), b.begin(), b.end());
    // The reader hands bytes over in chunks as they arrive.
    for (auto _ : state) {
        for (size_t at = 0; at < second.size(); at += 64)
            road.OnGpsData(second.data() + at, std::min<size_t>(64, second.size() - at));
    }
    benchmark::DoNotOptimize(host.sent);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(second.size()));
}
BENCHMARK(BM_FixRoadOneReceiverSecond);

class NullCorrectionHost : public ICorrectionRoadHost {
public:
    void CorrectionMessageComplete() override { ++complete; }
    void ForwardToReceiver(const uint8_t*, size_t count) override { forwarded += count; }
    void SetStreamAccepted(bool) override {}
    void UploadGGA() override {}
    void WriteReceiver(const std::wstring&) override {}
    size_t complete = 0, forwarded = 0;
};

void BM_CorrectionRoadCasterSecond(benchmark::State& state)
{
    // About a kilobyte of 6-of-8 RTCM-like bytes, as a caster sends in a second.
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(char(0x40 | ((i * 37) & 0x3F)));
    ParameterSet settings;  // caster: forwarded and read as text
    CLinkStatusBoard board;
    CRtcm2Decoder rtcm;
    CBaseMonitor monitor;
    SolutionRecord live;
    NullCorrectionHost host;
    CCorrectionRoad road(host, settings, board, rtcm, monitor, live);
    for (auto _ : state)
        road.OnLinkData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    benchmark::DoNotOptimize(host.forwarded);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CorrectionRoadCasterSecond);

// RTCM 2 as a caster sends it: 24-bit words with GPS parity in the 6-of-8 form.
class Rtcm2Stream {
public:
    void Message(uint32_t type, uint32_t zCount, const std::vector<uint32_t>& words)
    {
        Word(0x66u << 16 | type << 10 | 42u);  // preamble, type, station
        Word(zCount << 11 | sequence_ << 8 | uint32_t(words.size()) << 3);
        sequence_ = (sequence_ + 1) & 7;
        for (uint32_t w : words) Word(w);
    }
    std::string bytes;

private:
    void Word(uint32_t data)
    {
        // The parity that makes the decoder accept the word after the one before.
        const uint32_t last = previous_ << 30, sent = (previous_ & 1) ? data ^ 0xFFFFFF : data;
        uint32_t parity = 0;
        while (!CRtcm2Decoder::ParityOk(last | sent << 6 | parity)) ++parity;
        previous_ = parity & 3;
        const uint32_t bits = sent << 6 | parity;
        for (int shift = 24; shift >= 0; shift -= 6) {
            uint8_t six = 0;  // least significant bit first on the wire
            for (int b = 0; b < 6; ++b) six |= uint8_t(((bits >> (shift + 5 - b)) & 1) << b);
            bytes.push_back(char(0x40 | six));
        }
    }
    uint32_t previous_ = 0, sequence_ = 0;
};

// An hour and more of a station's corrections: a type 1 for ten satellites every
// second and the station's position (type 3) every tenth.
std::string CorrectionStream(int seconds)
{
    Rtcm2Stream out;
    for (int s = 0; s < seconds; ++s) {
        const uint32_t z = uint32_t(s * 5 % 6000);  // 0.6 s units within the hour
        std::vector<uint32_t> words;
        uint64_t pending = 0;
        int bits = 0;
        for (uint32_t sat = 1; sat <= 10; ++sat) {
            // scale, UDRE, satellite, range correction, its rate, issue of data
            const uint64_t block = uint64_t(sat) << 32 | uint64_t((s * 37 + sat * 101) & 0xFFFF) << 16 |
                                   uint64_t(sat * 3) << 8 | uint64_t(s & 0xFF);
            pending = pending << 40 | block;
            bits += 40;
            while (bits >= 24) {
                bits -= 24;
                words.push_back(uint32_t(pending >> bits) & 0xFFFFFF);
            }
        }
        if (bits) words.push_back(uint32_t(pending << (24 - bits)) & 0xFFFFFF);
        out.Message(1, z, words);
        if (s % 10 == 0) {
            const uint32_t x = uint32_t(-217634512), y = 497612288u, zz = 356241923u;  // centimetres
            out.Message(3, z, {x >> 8, (x & 0xFF) << 16 | y >> 16, (y & 0xFFFF) << 8 | zz >> 24, zz & 0xFFFFFF});
        }
    }
    return out.bytes;
}

void BM_Rtcm2DecodeStream(benchmark::State& state)
{
    static const std::string stream = CorrectionStream(3600);
    uint32_t messages = 0;
    for (auto _ : state) {
        CRtcm2Decoder decoder;
        for (char c : stream) decoder.InputByte(uint8_t(c));
        messages = decoder.Messages();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["messages"] = messages;
}
BENCHMARK(BM_Rtcm2DecodeStream)->Unit(benchmark::kMillisecond);

int DecodeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "live_bench: cannot open %s\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CRtcm2Decoder decoder;
    std::map<int, int> types;
    for (char c : bytes)
        if (decoder.InputByte(uint8_t(c))) ++types[decoder.MessageType()];
    for (const auto& [type, count] : types) std::printf("type %d: %d messages\n", type, count);
    return in.bad() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-rtcm2") == 0)
        return (std::ofstream(argv[2], std::ios::binary) << CorrectionStream(36000)) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--rtcm2") == 0) return DecodeFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
