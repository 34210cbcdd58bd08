// Whatever a caster, a serial source or the network module sends: the
// correction road decodes, forwards and matches it without growing its
// pending text past its bound.
#include "platform/base/DeviceFs.h"
#include "shell/live/CorrectionRoad.h"

#include <cstdlib>
#include <string>
#include "tests/FuzzBounds.h"

namespace {
class NullHost : public ICorrectionRoadHost {
public:
    void CorrectionMessageComplete() override {}
    void ForwardToReceiver(const uint8_t*, size_t count) override { forwarded += count; }
    void SetStreamAccepted(bool) override {}
    void UploadGGA() override {}
    void WriteReceiver(const std::wstring&) override {}
    size_t forwarded = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    static bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-live-XXXXXX";
        const char* dir = mkdtemp(pattern);
        return dir && SetDeviceRoot(dir);
    }();
    if (!ready || size == 0)
        return 0;
    ParameterSet settings;
    settings.m_RealtimePar.nExtSourceConnectMode = data[0] % 3;
    settings.m_RealtimePar.nRealtimeType = 1;
    CLinkStatusBoard board;
    CRtcm2Decoder rtcm;
    CBaseMonitor monitor;
    monitor.SetVirtualReference(true);  // a moving base is logged, never a message box
    SolutionRecord live;
    NullHost host;
    CCorrectionRoad road(host, settings, board, rtcm, monitor, live);
    size_t start = 1, delivered = 0;
    for (size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            road.OnLinkData(data + start, i - start);
            delivered += i - start;
            start = i + 1;
        }
        if (road.PendingText().size() > CCorrectionRoad::kMaxPendingText)
            std::abort();
    }
    if (settings.m_RealtimePar.nExtSourceConnectMode != 2 && host.forwarded != delivered)
        std::abort();
    return 0;
}
