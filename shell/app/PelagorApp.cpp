#include "shell/app/PelagorApp.h"

#include "shell/app/MasterFrame.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/core/AsyncSocket.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Timers.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "receiver/SerialPortMap.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/StartMenuShortcut.h"
#include "geodesy/CoordSysFile.h"
#include "sim/ReceiverSim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

CPelagorApp::CPelagorApp(CommandLineOptions options) : m_options(std::move(options)) {}

CPelagorApp::~CPelagorApp()
{
    ExitInstance();
    if (m_sim)
        m_sim->Stop();
    for (const auto& [port, path] : m_simPorts)
        if (SerialPortMap::HostPath(port) == path)
            SerialPortMap::Clear(port);
}

bool CPelagorApp::InitInstance()
{
    StartRunLimit();
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKET_INIT_FAILED);
        return false;
    }
    m_registryKey = L"Pelagor";
    SuitCoordSysToSimulator();
    if (!CreateMainFrame())
        return false;

    m_mainFrame->ShowWindow(SW_SHOW);
    m_mainFrame->UpdateWindow();
    m_mainFrame->SetWindowPos(nullptr, 0, 50, 480, 538, SWP_NOZORDER);

    EnsureStartMenuShortcut(ModulePath());
    SwitchLanguageWhenInstalled();

    std::string error;
    if (!MapPorts(&error))
        std::fprintf(stderr, "Pelagor: %s\n", error.c_str());
    // The view shown at start (the sky plot) is already there: asking for it is no error.
    const CMasterFrame* content = m_mainFrame->MasterFrame();
    const bool alreadyShown = content && content->CurrentViewId() == m_options.view;
    if (m_options.view != 0 && !alreadyShown && !m_mainFrame->SwitchToView(m_options.view))
        std::fprintf(stderr, "Pelagor: view %d is not part of this program\n", m_options.view);
    return true;
}

bool CPelagorApp::CreateMainFrame()
{
    m_mainFrame = std::make_unique<CMainFrame>();
    CCreateContext context;
    context.m_pCurrentDoc = &m_document;
    // Hidden until the start-up shows it in its place: a question asked while
    // it builds itself stands alone on the screen.
    if (!m_mainFrame->Create(nullptr, L"Pelagor", 0, RECT{0, 0, 480, 538}, nullptr, &context)) {
        m_mainFrame.reset();
        return false;
    }
    AfxSetMainWnd(m_mainFrame.get());
    m_mainFrame->InitialUpdateFrame();
    return true;
}

void CPelagorApp::SwitchLanguageWhenInstalled()
{
    // The platform picks the English resources from the next start on.
    if (GetFileAttributesW(ModulePath() + L".0409.mui") == INVALID_FILE_ATTRIBUTES)
        return;
    SetUserDefaultLCID(LANG_ID_ENGLISH);
    SetSystemDefaultLCID(LANG_ID_ENGLISH);
    SetUserDefaultUILanguage(LANG_ID_ENGLISH);
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 1);
    m_switchedToEnglish = true;
}

bool CPelagorApp::UsesSimulator() const
{
    if (m_options.comPorts.empty())
        return m_options.simulatorByDefault;
    return std::any_of(m_options.comPorts.begin(), m_options.comPorts.end(),
                       [](const auto& port) { return port.second == "sim"; });
}

void CPelagorApp::SuitCoordSysToSimulator()
{
    // A device that never had a coordinate system would show the simulator's
    // place in the stock one (central meridian 0), thousands of kilometres off
    // any grid a surveyor knows. A real receiver keeps the stock system.
    CCoordSysFile file;
    if (!UsesSimulator() || GetFileAttributesW(file.CurrentPath()) != INVALID_FILE_ATTRIBUTES)
        return;
    const sim::ModelConfig place;
    CoordSysParams& cs = file.Params();
    cs.CorSysName = L"GK3";
    cs.szDatum = L"CGCS2000";
    cs.szdDa = 6378137.0;
    cs.szdDf = 298.257222101;
    cs.nTouYin = 0;
    cs.szdCenter = 3.0 * std::round(place.longitude / 3.0);
    cs.szlTx = 0.0;
    cs.szlTy = 500000.0;
    cs.szdTk = 1.0;
    if (!file.Write(file.CurrentPath(), 1)) {
        std::fprintf(stderr, "Pelagor: cannot write a coordinate system for the simulator: %ls\n",
                     file.LastError().c_str());
        return;
    }
    std::fprintf(stderr,
                 "Pelagor: no coordinate system on this device yet: wrote a Gauss-Kruger 3-degree zone (CGCS2000, "
                 "central meridian %.0f E) for the built-in simulator's place to %ls\n",
                 cs.szdCenter, file.CurrentPath().c_str());
}

bool CPelagorApp::MapPorts(std::string* error)
{
    if (m_options.comPorts.empty() && m_options.simulatorByDefault)
        m_options.comPorts[m_mainFrame->m_params.m_PublicPar.GPSCOM.nCOM] = "sim";
    int simPort = 0;
    for (const auto& [port, path] : m_options.comPorts) {
        if (path == "sim")
            simPort = port;
        else
            SerialPortMap::Set(port, path);
    }
    if (simPort == 0)
        return true;
    sim::SimOptions options;
    // The simulated receiver keeps the platform clock's time (before any
    // offset the device's own clock was set to), as a real one keeps the sky's.
    const double start = m_options.simEpoch ? *m_options.simEpoch
                                            : double(PlatformClock::UtcNowMs() - PlatformClock::LocalTimeOffsetMs()) / 1000.0;
    sim::GpsTimeAt(start, options.model.startWeek, options.model.startSecondsOfWeek);
    if (m_options.simPath == "walking")
        options.model.path = sim::PathKind::kWalking;
    else if (m_options.simPath == "driving")
        options.model.path = sim::PathKind::kDriving;
    m_sim = std::make_unique<sim::ReceiverSim>(options);
    if (!m_sim->Start(error)) {
        m_sim.reset();
        return false;
    }
    SerialPortMap::Set(simPort, m_sim->MainPortPath());
    m_simPorts.emplace_back(simPort, m_sim->MainPortPath());
    const int modulePort = m_mainFrame->m_params.m_PublicPar.GPRSCOM.nCOM;
    if (modulePort > 0 && modulePort != simPort && !m_options.comPorts.contains(modulePort)) {
        SerialPortMap::Set(modulePort, m_sim->SecondPortPath());
        m_simPorts.emplace_back(modulePort, m_sim->SecondPortPath());
    }
    return true;
}

namespace {
CMainFrame* g_runForFrame = nullptr;

void RunTimeIsUp(HWND, UINT, uintptr_t id, DWORD)
{
    ::KillTimer(0, id);
    // Before the frame exists (a question of the start-up is open) the quit
    // message alone ends the start-up's loops.
    if (g_runForFrame)
        g_runForFrame->OrderlyExit();
    else
        PostQuitMessage(kExitCode);
}
}  // namespace

void CPelagorApp::StartRunLimit()
{
    if (!m_options.runForSeconds || m_runForTimer)
        return;
    const double ms = std::max(1.0, *m_options.runForSeconds * 1000.0);
    m_runForTimer = ::SetTimer(0, 0, static_cast<UINT>(std::min(ms, 4.0e9)), RunTimeIsUp);
}

int CPelagorApp::Run()
{
    g_runForFrame = m_mainFrame.get();
    const int exitCode = RunMessageLoop();
    StopDisplayInput();
    if (m_runForTimer)
        ::KillTimer(0, m_runForTimer);
    m_runForTimer = 0;
    g_runForFrame = nullptr;
    if (!m_options.screenshot.empty() && !ScreenshotScreen(m_options.screenshot))
        std::fprintf(stderr, "Pelagor: cannot write the screenshot %s\n", m_options.screenshot.c_str());
    ExitInstance();
    return exitCode;
}

void CPelagorApp::ExitInstance()
{
    if (!m_mainFrame)
        return;
    // A data file still being read is dropped first: nothing on the way out waits for it.
    m_mainFrame->m_dataFile.CancelLoad();
    if (m_mainFrame->GetSafeHwnd())
        m_mainFrame->DestroyWindow();
    AfxSetMainWnd(nullptr);
    m_mainFrame.reset();
}
