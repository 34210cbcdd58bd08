// The program's start as a surveyor meets it, one fresh process a start: how
// long until the window is shown and until the map shows the open data file,
// and the longest the shown window took to answer meanwhile.
//   app_start_bench --make-project ROOT N   a device root whose project's data file holds N points
//   app_start_bench --make-one-line ROOT MB a device root whose project's data file is one line of MB megabytes
//   app_start_bench --load ROOT             only reads that project's data file; prints the read's
//                                           time in seconds
//   app_start_bench --start ROOT            start on it with the map shown; prints the two times,
//                                           from the program's entry, in seconds, and the answer:
//                                           a second thread posts the window a message every
//                                           millisecond from the time it is shown until the
//                                           map is painted, and the longest wait of one of them
//                                           for its turn is the time the window did not answer
//   app_start_bench --flood ROOT MODULE S   start on it with a caster on this host that sends RTCM 2 as
//                                           fast as TCP allows, the receiver's module port a pty that is
//                                           read, unread or closed (MODULE); once the flood is under way
//                                           and the start's first five seconds are over, S seconds of it
//                                           with the probe above, then Exit: prints the
//                                           longest unanswered, the bytes sent and decoded, and the time
//                                           from Exit to the quit message
#include "datastore/SogLine.h"
#include "platform/core/Clock.h"
#include "platform/core/Timers.h"
#include "shell/live/CorrectionWorker.h"
#include "tests/link/LinkPeers.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/PelagorApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

SolutionRecord Vertex(int i)
{
    SolutionRecord r;
    r.latitude = 39.9 + (i % 1000) * 1e-5;
    r.longitude = 116.3 + (i / 1000) * 1e-5;
    r.height = 50;
    r.statusText = L"Dif 3D";
    r.solutionType = 4;
    r.localYear = 2026;
    r.localMonth = 12;
    r.localDay = 12;
    r.gpsWeek = 2448;
    return r;
}

// The project's data file as a host path, made by a first start.
std::optional<std::string> FirstStart(const std::string& root)
{
    std::filesystem::create_directories(root);
    if (!SetDeviceRoot(root)) return std::nullopt;
    RegisterBuiltInResources();
    std::wstring sog;
    {
        // The first start makes the default project and asks one question.
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        CPelagorApp first;
        if (!first.InitInstance()) return std::nullopt;
        sog = first.MainFrame()->m_dataFile.FilePath();
        first.ExitInstance();
    }
    return ResolveHostPath(sog);
}

int MakeProject(const std::string& root, int points)
{
    const auto host = FirstStart(root);
    if (!host) return 1;
    std::FILE* out = std::fopen(host->c_str(), "wb");
    if (!out) return 1;
    FeatureAttributes a;
    a.form = kFormPoint;
    std::string block;
    for (int i = 0; i < points; ++i) {
        a.id = i + 1;
        a.name = L"P" + std::to_wstring(a.id);
        block += WideToMb(FormatSogLine(a, 0, Vertex(i)));
        if (block.size() > (1 << 20) || i + 1 == points) {
            std::fwrite(block.data(), 1, block.size(), out);
            block.clear();
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

// A data file of one line without an end, as a hostile file is: no record, and
// the reader must go through all of it.
int MakeOneLine(const std::string& root, int megabytes)
{
    const auto host = FirstStart(root);
    if (!host) return 1;
    std::FILE* out = std::fopen(host->c_str(), "wb");
    if (!out) return 1;
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < megabytes; ++i) std::fwrite(block.data(), 1, block.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

// Posts the window a message every millisecond; the longest any of them waited
// for the window to take it is the longest the window did not answer.
class AnswerProbe {
public:
    explicit AnswerProbe(HWND window)
    {
        SetMessageObserver([this](HWND, UINT msg, WPARAM, LPARAM) {
            if (msg == WM_NULL) Answered();
        });
        thread_ = std::thread([this, window] {
            while (!stop_) {
                const int64_t now = Now();
                int64_t expected = 0;
                // Only one on its way at a time: its wait is measured from when it was sent.
                if (sent_.compare_exchange_strong(expected, now)) PostMessageW(window, WM_NULL, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // The longest wait, one still on its way counted until now.
    double Stop()
    {
        stop_ = true;
        thread_.join();
        SetMessageObserver(nullptr);
        const int64_t waiting = sent_.load();
        if (waiting) longest_ = std::max(longest_, Now() - waiting);
        return static_cast<double>(longest_) * 1e-9;
    }

private:
    static int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }
    void Answered()
    {
        const int64_t sent = sent_.exchange(0);
        if (sent) longest_ = std::max(longest_, Now() - sent);
    }
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> sent_{0};
    int64_t longest_ = 0;  // the window's thread only
    std::thread thread_;
};

int LoadOnly(const std::string& root)
{
    if (!SetDeviceRoot(root)) return 2;
    const std::wstring sog = L"Application Data\\PLProject\\Data\\PLProject.sog";
    CDataFileStore store;
    const Clock::time_point start = Clock::now();
    if (!store.Load(sog, nullptr)) return 1;
    std::printf("%.4f s, %d features\n", std::chrono::duration<double>(Clock::now() - start).count(),
                store.GetFeatureCount());
    std::fflush(stdout);
    std::_Exit(0);
}

int Start(const std::string& root, Clock::time_point entry)
{
    if (!SetDeviceRoot(root)) return 2;
    RegisterBuiltInResources();
    CommandLineOptions options;
    options.root = root;
    options.headless = true;
    options.simulatorByDefault = true;
    options.view = kViewMap;
    // A data file with lines that give no record is said once, with one box.
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    CPelagorApp app(options);
    if (!app.InitInstance()) return 1;
    const double window = std::chrono::duration<double>(Clock::now() - entry).count();
    AnswerProbe probe(app.MainFrame()->GetSafeHwnd());
    // The map shows the data file once it is read and everything the start
    // posted is handled.
    CDataFileStore& store = app.MainFrame()->m_dataFile;
    const bool readOnWorker = store.LoadPending();
    PumpUntilIdle();
    while (store.LoadPending()) {
        WaitMessage();
        PumpUntilIdle();
    }
    PumpUntilIdle();
    const double painted = std::chrono::duration<double>(Clock::now() - entry).count();
    const double unanswered = probe.Stop();
    std::printf("window %.4f s, map painted %.4f s, longest unanswered %.4f s, %d features%s\n", window, painted,
                unanswered, store.GetFeatureCount(), readOnWorker ? ", read on a worker" : "");
    std::fflush(stdout);
    // Leaving at once, as a timed start ends here.
    std::_Exit(0);
}
// Handles messages until done() or the real time is up; false at a quit message.
bool RunFor(const std::function<bool()>& done, double seconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return RunModalLoop([&] { return done() || Clock::now() > end; });
}

int Flood(const std::string& root, const std::string& module, double seconds)
{
    if (module != "read" && module != "unread" && module != "closed") return 2;
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
    if (!SetDeviceRoot(root)) return 2;
    RegisterBuiltInResources();
    std::atomic<bool> stop{false};
    std::thread drain;
    if (module == "read")
        drain = std::thread([&] {
            char buffer[65536];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) < 0) break;
            }
        });
    Rtcm2Writer writer;
    for (int i = 0; i < 200; ++i) writer.Message(1, 42, i % 6000, {0x123456, 0x654321, 0x0F0F0F});
    const std::string block = writer.bytes;
    std::atomic<uint64_t> sent{0};
    ScriptedCaster caster([&](int client, const std::string&) {
        Send(client, "ICY 200 OK\r\n");
        while (!stop) {
            const ssize_t n = ::send(client, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<uint64_t>(n);
        }
    });
    CommandLineOptions options;
    options.root = root;
    options.headless = true;
    options.comPorts[1] = "sim";
    options.comPorts[3] = name;
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    CPelagorApp app(options);
    if (!app.InitInstance()) return 1;
    CMainFrame& frame = *app.MainFrame();
    ParameterSet& params = frame.m_params;
    params.m_PublicPar.GPSCOM.nCOM = 1;
    params.m_PublicPar.GPRSCOM = {3, 115200};
    RealtimePar& rt = params.m_RealtimePar;
    rt.nRealtimeType = 1;
    rt.nExtSourceConnectMode = 0;
    rt.bAutoConnect = 1;
    rt.strNetIP = L"127.0.0.1";
    rt.nNetPort = caster.port;
    rt.nSendGGAInterval = 1;
    const uintptr_t wake = SetTimer(0, 0, 100);
    const auto decoded = [&] {
        const CCorrectionWorker* worker = frame.Live().CorrectionWorker();
        return worker ? worker->DecodedBytes() : 0;
    };
    // The start's own pauses on the window's thread (the receiver's wake-up pulse
    // in the first tick, the pauses of its set-up commands in the fourth) are
    // behind when the measuring starts.
    const DWORD started = GetTickCount();
    RunFor([&] { return decoded() > (1u << 20) && GetTickCount() - started > 5000; }, 60);
    if (decoded() <= (1u << 20)) {
        std::fprintf(stderr, "app_start_bench: the flood never got under way\n");
        return 1;
    }
    if (module == "closed") {
        close(master);  // the module's line hangs up under the open port
        master = -1;
    }
    const uint64_t sentBefore = sent, decodedBefore = decoded();
    AnswerProbe probe(frame.GetSafeHwnd());
    RunFor([] { return false; }, seconds);
    const double unanswered = probe.Stop();
    const uint64_t sentDuring = sent - sentBefore, decodedDuring = decoded() - decodedBefore;
    const CCorrectionWorker& worker = *frame.Live().CorrectionWorker();
    boxes.Answer(IDOK);
    const Clock::time_point exit = Clock::now();
    PostMessageW(frame.GetSafeHwnd(), WM_COMMAND, ID_MAIN_EXIT, 0);
    bool quit = false;
    while (!quit && Clock::now() - exit < std::chrono::seconds(60)) quit = !RunFor([] { return false; }, 60);
    const double exitSeconds = std::chrono::duration<double>(Clock::now() - exit).count();
    std::printf("flood, module %s: longest unanswered %.4f s over %.1f s, %.1f MB sent, %.1f MB decoded, "
                "%.1f MB not decoded, %.1f MB not passed to the module, most waiting to be decoded %zu bytes, "
                "exit %.4f s%s\n",
                module.c_str(), unanswered, seconds, sentDuring / 1e6, decodedDuring / 1e6,
                worker.DroppedBytes() / 1e6, frame.Link().DroppedForwardBytes() / 1e6, worker.MostQueuedBytes(),
                exitSeconds, quit ? "" : " (no quit message)");
    std::fflush(stdout);
    KillTimer(0, wake);
    std::_Exit(quit ? 0 : 1);
}
}  // namespace

int main(int argc, char** argv)
{
    const Clock::time_point entry = Clock::now();
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--make-project" && argc == 4) return MakeProject(argv[2], std::atoi(argv[3]));
    if (mode == "--make-one-line" && argc == 4) return MakeOneLine(argv[2], std::atoi(argv[3]));
    if (mode == "--load" && argc == 3) return LoadOnly(argv[2]);
    if (mode == "--start" && argc == 3) return Start(argv[2], entry);
    if (mode == "--flood" && argc == 5) return Flood(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "app_start_bench: unknown mode or arguments (see the top of StartBench.cpp)\n");
    return 2;
}
