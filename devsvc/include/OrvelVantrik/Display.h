// The touch screen and the display's properties (DisplayInformation), and the
// screen rotation with listeners told when the system announces a change
// (Orientation).
#pragma once

#include "OrvelVantrik/Events.h"
#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <vector>

namespace OrvelVantrik::DisplayInformation {

OVTSDK_API bool GetTouchScreenInstalled();
// False whenever no touch screen is installed.
OVTSDK_API bool GetTouchScreenEnabled();
OVTSDK_API bool TouchScreen();
OVTSDK_API void SetTouchScreenEnabled(bool enabled);
// Name and value pairs, in the order the device lists them.
OVTSDK_API std::vector<Utility::Property> GetDisplayProperties();

}  // namespace OrvelVantrik::DisplayInformation

namespace OrvelVantrik::Orientation {

enum RangeType : int32_t {
    Landscape = 0,         // turned 90 degrees
    Portrait = 1,          // the display's own way up
    LandscapeFlipped = 2,  // turned 270 degrees
    PortraitFlipped = 3,   // upside down
};

OVTSDK_API bool OrientationChangeSupported();
OVTSDK_API bool Supported();
// "Could not determine the current screen orientation"; "Unknown screen orientation reported.".
OVTSDK_API RangeType Get();
// False when already so. "This device does not support orientation changes.",
// "Invalid orientation value.", "The screen orientation could not be changed."
// (a rotation the display does not offer).
OVTSDK_API bool Set(RangeType range);

// Told of every display-settings change the system announces; it asks Get() for
// the new orientation itself. Called on the orientation window thread with the
// listener list locked.
class OVTSDK_API OrientationListener {
public:
    OrientationListener();
    OrientationListener(OrientationListener const& other);
    OrientationListener& operator=(OrientationListener const& other);  // copies nothing
    virtual ~OrientationListener();
    virtual void OrientationEventCallback() = 0;
};

// Making one starts the library's orientation window thread once per process
// ("Failed to initialize orientation." when it cannot).
class OVTSDK_API OrientationEvents {
public:
    OrientationEvents();
    OrientationEvents(OrientationEvents const& other);
    OrientationEvents& operator=(OrientationEvents const& other);  // copies nothing
    ~OrientationEvents();
    // A listener already registered stays registered once.
    void RegisterOrientationListener(OrientationListener* listener);
    // "Attempting to deregister an unregistered listener".
    void DeregisterOrientationListener(OrientationListener* listener);
};

}  // namespace OrvelVantrik::Orientation
