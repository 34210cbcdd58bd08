// What a caster or modem may answer: the link status lookup and the command
// runner's line handling (source tables, module replies) on arbitrary bytes.
#include <cstdlib>
#include <string>

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"
#include "receiver/link/LinkCommandRunner.h"
#include "receiver/link/LinkStatusTable.h"
#include "receiver/link/MountPointFile.h"
#include "tests/FuzzBounds.h"

namespace {
class NullLink : public LinkCommandTransport {
public:
    bool IsOpen() override { return true; }
    bool Open() override { return true; }
    bool SendString(const std::wstring&) override { return true; }
    void RequestSourceTable() override {}
    int ConnectMode() override { return 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    static bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-link-XXXXXX";
        const char* dir = mkdtemp(pattern);
        return dir && SetDeviceRoot(dir);
    }();
    if (!ready) std::abort();
    static const CLinkStatusTable table;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    LinkStatusEntry entry;
    LookupLinkStatus(table, MbToWide(bytes), entry);

    NullLink link;
    CLinkCommandRunner runner(link, RealtimePar{});
    QueueGetMountPointJob(runner, runner.settings);
    QueueReadModuleJob(runner);
    runner.Start();
    // Delivered in two pieces, as a socket may split it.
    runner.OnLinkData(bytes.data(), size / 2);
    runner.OnLinkData(bytes.data() + size / 2, size - size / 2);
    runner.OnTimer();
    // A whole table that was saved reads back as the list the job kept.
    if (runner.bSourceTableDone && !runner.mountPoints.empty() && runner.listNotSaved.empty() &&
        ReadMountPointFile().size() != runner.mountPoints.size())
        __builtin_trap();
    return 0;
}
