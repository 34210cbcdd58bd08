// The program's start as a surveyor meets it, one fresh process a start: how
// long until the window is shown and until the map shows the open data file.
//   app_start_bench --make-project ROOT N   a device root whose project's data file holds N points
//   app_start_bench --start ROOT            start on it with the map shown; prints the two times,
//                                           from the program's entry, in seconds
#include "datastore/SogLine.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/MessageQueue.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/PelagorApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

int MakeProject(const std::string& root, int points)
{
    std::filesystem::create_directories(root);
    if (!SetDeviceRoot(root)) return 2;
    RegisterBuiltInResources();
    std::wstring sog;
    {
        // The first start makes the default project and asks one question.
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        CPelagorApp first;
        if (!first.InitInstance()) return 1;
        sog = first.MainFrame()->m_dataFile.FilePath();
        first.ExitInstance();
    }
    const auto host = ResolveHostPath(sog);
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

int Start(const std::string& root, Clock::time_point entry)
{
    if (!SetDeviceRoot(root)) return 2;
    RegisterBuiltInResources();
    CommandLineOptions options;
    options.root = root;
    options.headless = true;
    options.simulatorByDefault = true;
    options.view = kViewMap;
    CPelagorApp app(options);
    if (!app.InitInstance()) return 1;
    const double window = std::chrono::duration<double>(Clock::now() - entry).count();
    // The map shows the data file once everything the start posted is handled.
    CDataFileStore& store = app.MainFrame()->m_dataFile;
    PumpUntilIdle();
    const double painted = std::chrono::duration<double>(Clock::now() - entry).count();
    std::printf("window %.4f s, map painted %.4f s, %d features\n", window, painted, store.GetFeatureCount());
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
    if (mode == "--start" && argc == 3) return Start(argv[2], entry);
    std::fprintf(stderr, "app_start_bench: unknown mode or arguments (see the top of StartBench.cpp)\n");
    return 2;
}
