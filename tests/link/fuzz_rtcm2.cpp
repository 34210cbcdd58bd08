// The RTCM 2 decoder on arbitrary bytes: positions it reports must be finite
// and within the 32-bit centimetre range the message can carry.
#include <cmath>
#include <cstdlib>

#include "receiver/link/Rtcm2Decoder.h"
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    CRtcm2Decoder d;
    for (size_t i = 0; i < size; ++i) {
        d.InputByte(data[i]);
        if (d.newPosition) {
            if (!std::isfinite(d.x) || std::fabs(d.x) > 2.2e7 || std::fabs(d.y) > 2.2e7 || std::fabs(d.z) > 2.2e7)
                std::abort();
            d.newPosition = false;
        }
    }
    return 0;
}
