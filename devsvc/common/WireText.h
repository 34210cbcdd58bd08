// Records that come from outside the library, read within their bounds.
//
// Wide text in a driver's fixed-size answer: little-endian UTF-16 code units up to
// the first zero, never past the answer and never more than 'maxChars'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/DeviceBus.h"

namespace ovtsdk {
std::wstring DecodeWideText(const uint8_t* answer, size_t size, size_t maxChars);

// One device announcement of the bus.
struct Announcement {
    GUID devClass;
    bool attached = false;
    std::wstring name;
};
// A DEVDETAIL record of 'size' bytes; nullopt when it is short or its name runs past it.
std::optional<Announcement> DecodeAnnouncement(const uint8_t* record, size_t size);
}  // namespace ovtsdk
