// Cost of one second of live data on the UI thread: a receiver second (position,
// DOP and channel blocks) through the fix road with grid conversion and the
// "$NAV," sentence, and a caster second of RTCM 2 through the correction road.
#include "shell/live/CorrectionRoad.h"
#include "shell/live/FixRoad.h"
#include "sim/BinEncoder.h"

#include <benchmark/benchmark.h>

#include <string>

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

} // namespace

BENCHMARK_MAIN();
