// The GIF decoder across all its frames in one pass, as an animation reads them: every
// frame kept has the screen's size, the kept frames stay within the decode limit, and
// the picture given back is the frame asked for (the first).
#include <cstdint>
#include <cstring>

#include "image/DibImage.h"
#include "tests/image/FuzzBounds.h"
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    CDibMemFile file(const_cast<uint8_t*>(data), size);
    CDibImage image;
    image.SetDecodeLimit(kFuzzDecodeLimit);
    image.SetRetreiveAllFrames(true);
    image.SetFrame(0);
    if (!image.Decode(&file, DIB_TYPE_GIF)) return 0;
    uint64_t kept = 0;
    const CDibImage* first = image.GetFrameImage(0);
    for (int32_t i = 0; i < image.GetNumFrames(); ++i) {
        const CDibImage* frame = image.GetFrameImage(i);
        if (!frame) continue;
        if (frame->GetWidth() != image.GetWidth() || frame->GetHeight() != image.GetHeight()) __builtin_trap();
        kept += frame->GetSize();
    }
    if (kept > kFuzzDecodeLimit) __builtin_trap();
    if (first && std::memcmp(first->GetBits(0), image.GetBits(0), size_t(image.GetEffWidth()) * image.GetHeight()) != 0)
        __builtin_trap();
    return 0;
}
