// The application object: start-up in the handheld program's order (socket
// layer, registry key, document, main frame, window placement, Start-menu
// shortcut, language switch), then the message loop until the orderly exit.
#pragma once

#include "shell/app/CommandLine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sim {
class ReceiverSim;
}
class CMainFrame;

// The document of the program's single-document frame: it holds no data.
struct CPelagorDoc {};

class CPelagorApp {
public:
    explicit CPelagorApp(CommandLineOptions options = {});
    ~CPelagorApp();
    CPelagorApp(const CPelagorApp&) = delete;
    CPelagorApp& operator=(const CPelagorApp&) = delete;

    // True to run, false to end the program (nothing is shown then).
    bool InitInstance();
    // Runs the message loop; returns the quit message's exit code.
    int Run();
    // Destroys the main window; called by Run, and by the destructor when Run was not.
    void ExitInstance();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    const std::wstring& RegistryKey() const { return m_registryKey; }
    // True when the last start found the English resource library and switched the language.
    bool SwitchedToEnglish() const { return m_switchedToEnglish; }

private:
    // The --run-for limit counts from the start, questions of the start-up included.
    void StartRunLimit();
    bool CreateMainFrame();
    void SwitchLanguageWhenInstalled();
    bool MapPorts(std::string* error);
    bool UsesSimulator() const;
    void SuitCoordSysToSimulator();

    CommandLineOptions m_options;
    std::wstring m_registryKey;
    CPelagorDoc m_document;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<sim::ReceiverSim> m_sim;
    // The ports mapped to the simulator's ptys, unmapped when it stops: the
    // system gives a freed pty's number to the next program that asks.
    std::vector<std::pair<int, std::string>> m_simPorts;
    bool m_switchedToEnglish = false;
    uintptr_t m_runForTimer = 0;
};
