#include "tests/damaged/ProgramInChild.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/TestDriver.h"
#include "receiver/link/ServerSocket.h"
#include "shell/app/MainFrame.h"
#include "shell/app/PelagorApp.h"

namespace {
std::unique_ptr<CPelagorApp> g_program;
}  // namespace

void StartProgram()
{
    UseResourceLanguageForTest(LANG_ID_CHINESE, PELAGOR_ENGLISH_MUI);
    // Rows run side by side: each program serves positions on a port of its own, picked by the system
    // as it listens (one found free beforehand may be taken by then).
    SetPositionServerPort(0);
    CommandLineOptions options;
    options.comPorts[1] = "/dev/null";
    g_program = std::make_unique<CPelagorApp>(std::move(options));
    if (!g_program->InitInstance()) throw std::runtime_error("the program did not start");
    PumpUntilIdle();
    // The start has ended once a large data file, read on a worker, is taken in.
    while (Program().m_dataFile.LoadPending()) {
        WaitMessage();
        PumpUntilIdle();
    }
    PumpUntilIdle();
}

void StopProgram()
{
    if (g_program) g_program->ExitInstance();
    g_program.reset();
    PumpUntilIdle();
}

CMainFrame& Program() { return *g_program->MainFrame(); }

void ShowMap()
{
    Program().SwitchToView(11);
    PumpUntilIdle();
    AdvanceClock(3100);
    PumpUntilIdle();
}

std::string DeviceBytes(const std::wstring& devicePath)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host) return {};
    std::ifstream in(*host, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void PutDeviceBytes(const std::wstring& devicePath, const std::string& bytes)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host) return;
    std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
    std::ofstream(*host, std::ios::binary | std::ios::trunc) << bytes;
}
