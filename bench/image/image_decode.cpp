// Decodes one picture as the map loads it, as a program of its own, for the
// side-by-side runs beside djpeg and the netpbm tools (scripts/bench_image_vs_peer.sh,
// bench/mapview/compare_tiles_with_djpeg.sh):
//   image_decode FILE    loads FILE through a device root at its folder, then ends
// It links the image library and what that needs, nothing more: no benchmark
// library, and the C++ runtime linked in rather than loaded and relocated at start.
#include <cstdio>
#include <filesystem>
#include <string>

#include "image/DibImage.h"
#include "platform/base/DeviceFs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_decode FILE\n");
        return 2;
    }
    // The file is reached through a device root at its folder, as the program reaches its pictures.
    const std::filesystem::path host = std::filesystem::absolute(argv[1]);
    if (!SetDeviceRoot(host.parent_path().string())) return 2;
    const std::string name = host.filename().string(), ext = host.extension().string();
    CDibImage image;
    if (!image.Load(L"\\" + std::wstring(name.begin(), name.end()),
                    CDibImage::GetTypeFromExtension(std::wstring(ext.begin() + (ext.empty() ? 0 : 1), ext.end())))) {
        std::fprintf(stderr, "image_decode: %s: %s\n", argv[1], image.GetLastError());
        return 1;
    }
    return image.GetWidth() > 0 ? 0 : 1;
}
