// A family's process-wide state, for the whole life of the process.
//
// An application may call the library from its own static destructors, and those
// can run after the library's: a global made before the library's first use is
// destroyed after the library's function-local statics. So a family's state is
// made on first use and never freed. At library unload its Shutdown() ends the
// family's threads and lets go of its listeners while the rest of the library is
// still there (ListenerList::Shutdown closes the family's lock, so a later wait
// for it fails); a call after that finds the state shut down and fails with the
// family's own error instead of touching freed memory.
//
// A family whose shutdown needs the device binding calls EnsureDeviceHost()
// before its first LibraryState<T>(), so the binding outlives the shutdown.
#pragma once

#include "devsvc/common/DeviceHost.h"

namespace ovtsdk {

template <class T>
T& LibraryState()
{
    static T* const state = new T;
    static const struct AtUnload {
        // A forked child has none of the threads a shutdown would end.
        ~AtUnload()
        {
            if (!InForkedChild())
                state->Shutdown();
        }
    } atUnload;
    (void)atUnload;
    return *state;
}

}  // namespace ovtsdk
