// Every picture decoder through the road the map takes to a picture: the bytes written
// to a file named as one kind (the first byte picks it), decoded as that kind only and
// within a decode limit, then drawn. Whatever the file holds, the picture and its
// frames stay within the limit.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mapview/raster/AnimatedPicture.h"
#include "platform/base/DeviceFs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/image/FuzzBounds.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzStockObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeStockObjects();
    FuzzMemoryBound bound(size);
    static std::string root;
    static HDC dc = 0;
    static const bool ready = [] {
        char pattern[] = "/tmp/pelagor-fuzz-load-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return false;
        root = dir;
        if (!SetDeviceRoot(dir)) return false;
        dc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
        return dc && bitmap && DcFromHandle(dc)->SelectObject(bitmap);
    }();
    if (!ready) std::abort();
    if (size == 0) return 0;
    static const char* const kNames[] = {"p.bmp", "p.gif", "p.jpg", "p.png", "p.ico",
                                         "p.tif", "p.tga", "p.pcx", "p.wbmp"};
    const std::string name = kNames[data[0] % std::size(kNames)];
    std::ofstream(root + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    CAnimatedPicture picture;
    picture.SetDecodeLimit(kFuzzDecodeLimit);
    if (!picture.Load(L"\\" + std::wstring(name.begin(), name.end()))) return 0;
    uint64_t frames = 0;
    for (const FrameRecord& f : picture.Frames()) frames += f.image ? f.image->GetSize() : 0;
    // The bitmap the picture is drawn into takes 4 bytes a pixel.
    if (uint64_t(picture.Width()) * uint64_t(picture.Height()) * 4 > 2 * kFuzzDecodeLimit || frames > kFuzzDecodeLimit)
        __builtin_trap();
    // An animation plays on a thread of its own; a still picture is drawn here.
    if (picture.Frames().size() < 2) picture.Render(dc, 0);
    return 0;
}
