// Pelagor on the host: one program per device root, on the display when there
// is one, headless otherwise.
#include "platform/base/DeviceFs.h"
#include "platform/gdi/Display.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "receiver/link/ServerSocket.h"
#include "resources/BuiltInResources.h"
#include "shell/app/AppIds.h"
#include "shell/app/CommandLine.h"
#include "shell/app/DriveSession.h"
#include "shell/app/MainFrame.h"
#include "shell/app/PelagorApp.h"
#include "shell/app/SingleInstance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// A variable that is set but empty counts as no display.
bool HostHasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

// Exit codes: 2 for bad arguments or failed preparation, 1 when the application cannot initialise,
// 0 for help and for a second start on the same device root; otherwise the result of Run.
int main(int argc, char** argv)
{
    CommandLineOptions options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, &error)) {
        std::fprintf(stderr, "Pelagor: %s\n%s\n", error.c_str(), CommandLineUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", CommandLineUsage().c_str());
        return 0;
    }
    // Naming any COM port on the command line turns the simulator default off.
    options.simulatorByDefault = options.comPorts.empty();
    if (options.positionPort)
        SetPositionServerPort(static_cast<UINT>(options.positionPort));
    if (!options.root.empty() && !SetDeviceRoot(options.root)) {
        std::fprintf(stderr, "Pelagor: cannot use %s as the device root\n", options.root.c_str());
        return 2;
    }
    // The device-services library finds the same device through this variable.
    setenv("PELAGOR_DEVICE_ROOT", DeviceRoot().c_str(), 1);
    // Acquire is given the device root, so this has to follow SetDeviceRoot. The object belongs to
    // main's own scope and therefore lives until Run has returned.
    SingleInstance instance;
    switch (instance.Acquire(DeviceRoot(), &error)) {
    case SingleInstance::Result::kOtherRunning:
        std::fprintf(stderr, "Pelagor: already running on %s; brought it to the front\n", DeviceRoot().c_str());
        return 0;
    case SingleInstance::Result::kError:
        std::fprintf(stderr, "Pelagor: %s\n", error.c_str());
        return 2;
    case SingleInstance::Result::kFirst:
        // Being first can still come with a message; it is printed as a warning and the start goes
        // on.
        if (!error.empty())
            std::fprintf(stderr, "Pelagor: %s\n", error.c_str());
        break;
    }

    // Done before the application is initialised, because its views load strings and bitmaps by
    // resource id.
    RegisterBuiltInResources();
    // The headless option wins over everything; the display option asks for a window even when
    // neither environment variable is set.
    const bool display = !options.headless && (options.display || HostHasDisplay());
    if (display) {
        if (auto sdl = SdlDisplay::Open(1, "Pelagor", &error)) {
            SetScreenDisplay(std::move(sdl));
            // The desktop, before any window stands on it.
            RepaintScreenArea(RECT{0, 0, kScreenWidth, kScreenHeight});
            InstallMessageBoxWindows();
            StartDisplayInput();
        } else {
            std::fprintf(stderr, "Pelagor: no display (%s); running headless\n", error.c_str());
        }
    }

    // A driven program shows its message boxes, headless too: the test answers them with taps.
    std::unique_ptr<DriveSession> drive;
    if (options.drive) {
        if (!display)
            InstallMessageBoxWindows();
        // The pointer is declared outside the block so that the session lasts as long as the
        // application runs.
        drive = std::make_unique<DriveSession>(0, 1);
        if (!drive->Start(&error)) {
            std::fprintf(stderr, "Pelagor: %s\n", error.c_str());
            return 2;
        }
    }

    CPelagorApp app(options);
    if (!app.InitInstance())
        return 1;
    // Needs the main window's handle, which can be asked for only after InitInstance has
    // succeeded.
    instance.ListenForWakeUps(app.MainFrame()->GetSafeHwnd(), UM_ACTIVATE_INSTANCE);
    return app.Run();
}
