// The capture drivers' table and the trigger every one of them hears.
#include "Capture.h"

namespace simcapture {

const Driver* Drivers()
{
    static const Driver drivers[] = {
        {L"SCS", simscs::IsName, simscs::Open, simscs::IoControl, simscs::Close, int64_t(40) << 40},
        simimg::kDriver,
        simrfd::kDriver,
        {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    };
    return drivers;
}

}  // namespace simcapture

namespace OvtSim {

bool PressTrigger(bool down)
{
    simscs::Trigger(down);
    simimg::Trigger(down);
    simrfd::Trigger(down);
    return simtrigger::Publish(1, down ? 1 : 2);
}

}  // namespace OvtSim
