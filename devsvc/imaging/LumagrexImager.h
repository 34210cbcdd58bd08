// The library's one concrete imager, over the imager driver found by discovery.
#pragma once

#include <OrvelVantrik/ImageCapture.h>

#include "platform/base/WinTypes.h"
#include "platform/device/DeviceBus.h"

#include <string>
#include <vector>

namespace ovtsdk::imaging {

inline constexpr GUID kImagerClass = {0x7EAE56EA, 0x143C, 0x4A04, {0xB9, 0x96, 0xB6, 0x4D, 0x37, 0x1E, 0x7E, 0xF4}};
inline constexpr DWORD kFriendlyName = 0x80052093;

struct Imager {
    std::wstring friendlyName;
    std::wstring deviceName;
};
// Never throws; an empty list on any failure.
std::vector<Imager> DiscoverImagers();

OrvelVantrik::Scanner::ImageCaptureDevice* CreateLumagrexImager(std::wstring const& model);

}  // namespace ovtsdk::imaging
