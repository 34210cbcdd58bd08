// The handheld's device identifier as the program shows it: the second
// '-'-separated field of the unique identifier the device-services library
// reports. The About page shows it and the static file's header carries it.
#pragma once

#include <string>

// The text between the first and the second '-' (to the end when there is no
// second one); empty without any '-'.
std::wstring DeviceIdPart(const std::wstring& identifier);
// Asks the device-services library; empty when it fails.
std::wstring GetDeviceId();
