// The other program of the trigger test that spans two processes: on the device
// root given as its argument it sets up a consumer, says "ready", waits for two
// events, says what it heard, publishes event 7/2 and says "published".
// Exits 1 when something fails, 2 when called wrongly.
#include "OvtSdkSimulator.h"

#include <OrvelVantrik/Trigger.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace T = OrvelVantrik::Trigger;

namespace {

struct Consumer : T::TriggerEventConsumer {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> heard;

    void TriggerEventCallback(T::TriggerEvent const& e, uint32_t state) override
    {
        std::lock_guard lock(mutex);
        heard.push_back(std::to_string(e.Source) + "/" + std::to_string(e.State) + "/" + std::to_string(state));
        changed.notify_all();
    }
    // Bounded, so that a lost event ends the program instead of hanging the test.
    bool WaitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return heard.size() >= count; });
    }
};

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DEVICE_ROOT\n", argv[0]);
        return 2;
    }
    OvtSim::SetDeviceRoot(argv[1]);
    T::TriggerControl* control = T::TriggerControl::Create();
    if (!control || control->Open() != 0)
        return 1;
    Consumer consumer;
    int result = 1;
    if (control->SetConsumer(L"Peer", &consumer) == 0) {
        Say("ready");
        if (consumer.WaitFor(2)) {
            std::vector<std::string> heard;
            {
                std::lock_guard lock(consumer.mutex);
                heard = consumer.heard;
            }
            for (const auto& e : heard)
                Say("heard " + e);
            if (control->PublishEvent({7, 2}) == 0) {
                Say("published");
                result = 0;
            }
        }
    }
    T::TriggerControl::Destroy(control);  // its consumers end before the one they call goes
    return result;
}
