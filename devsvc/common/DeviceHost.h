// The binding between this library's copy of the platform and the common device
// library: the device root, the stream drivers it serves, and its device
// announcements onto our device bus. Every family calls EnsureDeviceHost before it
// touches the registry, a driver or a notification.
#pragma once

namespace ovtsdk {
void EnsureDeviceHost();
}
