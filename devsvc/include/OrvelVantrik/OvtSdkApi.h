// What the device-services library exports; everything else in it stays private.
#pragma once

#define OVTSDK_API __attribute__((visibility("default")))
