// The binding between this library's copy of the platform and the common device
// library: the device root, the stream drivers it serves, and its device
// announcements onto our device bus. Every family calls EnsureDeviceHost before it
// touches the registry, a driver or a notification.
#pragma once

namespace ovtsdk {
void EnsureDeviceHost();

// True in a child forked from a process that had used the library. The child
// has none of the parent's threads, and the device's state is the parent's: its
// deregistrations, destructors and unload return at once and touch nothing, so
// it ends at once (returning from main, or exit(127) after a failed exec).
bool InForkedChild();
}
