// The whole public interface of the device-services library OvtSdkCpp in one
// include: every family's header. A client may include a family's header alone.
#pragma once

#include <OrvelVantrik/Backlight.h>
#include <OrvelVantrik/Display.h>
#include <OrvelVantrik/Events.h>
#include <OrvelVantrik/ImageCapture.h>
#include <OrvelVantrik/Keyboard.h>
#include <OrvelVantrik/LED.h>
#include <OrvelVantrik/Peripherals.h>
#include <OrvelVantrik/PowerManagement.h>
#include <OrvelVantrik/RemoteSockets.h>
#include <OrvelVantrik/Restorix.h>
#include <OrvelVantrik/Rfid.h>
#include <OrvelVantrik/Scanner.h>
#include <OrvelVantrik/Security.h>
#include <OrvelVantrik/SerialPorts.h>
#include <OrvelVantrik/Sound.h>
#include <OrvelVantrik/SystemInformation.h>
#include <OrvelVantrik/Trigger.h>
#include <OrvelVantrik/WLAN.h>
#include <OrvelVantrik/WWAN.h>
#include <OrvelVantrik/WWANTypes.h>
#include <OrvelVantrik/WWANVoice.h>
