// Devices of one interface class present now: a private queue asked for the
// bus's announcements with the present devices included, read without waiting
// until it is empty (or 'most' were read). Records are checked against the bytes
// the queue gave: a name that does not fit its record is not taken.
#pragma once

#include "devsvc/common/WireText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ovtsdk {


// nullopt when the queue or the request could not be made.
std::optional<std::vector<Announcement>> ReadAnnouncements(const GUID& devClass, DWORD maxMessage, DWORD maxMessages,
                                                           size_t most);


}  // namespace ovtsdk
