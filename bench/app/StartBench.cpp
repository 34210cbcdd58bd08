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
#include "datastore/SogLine.h"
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
}  // namespace

int main(int argc, char** argv)
{
    const Clock::time_point entry = Clock::now();
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--make-project" && argc == 4) return MakeProject(argv[2], std::atoi(argv[3]));
    if (mode == "--make-one-line" && argc == 4) return MakeOneLine(argv[2], std::atoi(argv[3]));
    if (mode == "--load" && argc == 3) return LoadOnly(argv[2]);
    if (mode == "--start" && argc == 3) return Start(argv[2], entry);
    std::fprintf(stderr, "app_start_bench: unknown mode or arguments (see the top of StartBench.cpp)\n");
    return 2;
}
