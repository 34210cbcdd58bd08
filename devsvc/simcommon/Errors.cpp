/*
 * Turns a nonzero device status into an OvtSdkError whose message holds both the number and a
 * plain sentence, while the status itself is kept in the exception.
 */
#include "OvtSdkCommon.h"

#include <cstdio>

namespace {
std::string Sentence(unsigned long status)
{
    // Stays in use for a status without a case below, where the number in the message is then the
    // only detail.
    const char* what = "Device operation failed.";
    switch (status) {
    case OvtSdkStatus::kInvalidArgument: what = "Invalid argument."; break;
    case OvtSdkStatus::kUnknownPowerSource: what = "Unknown power source."; break;
    case OvtSdkStatus::kValueNotAllowed: what = "Value not allowed."; break;
    case OvtSdkStatus::kLocked: what = "Permanent data is locked."; break;
    case OvtSdkStatus::kTooLarge: what = "Data too large."; break;
    case OvtSdkStatus::kBufferTooSmall: what = "Buffer too small."; break;
    case OvtSdkStatus::kStorageFailed: what = "Device storage failed."; break;
    case OvtSdkStatus::kUnknownKey: what = "Unknown key."; break;
    case OvtSdkStatus::kNoDevice: what = "No such device."; break;
    case OvtSdkStatus::kNotFound: what = "Not found."; break;
    case OvtSdkStatus::kNotSupported: what = "Not supported on this device."; break;
    case OvtSdkStatus::kNoRemapping: what = "No remapping for this scan code."; break;
    case OvtSdkStatus::kInvalidParameter: what = "Invalid parameter."; break;
    case OvtSdkStatus::kBadProfile: what = "The profile file cannot be read."; break;
    }
    // Ample for the fixed sentences here; snprintf would cut a longer text short rather than write
    // past the end.
    char text[160];
    std::snprintf(text, sizeof text, "Device status 0x%08lX: %s", status, what);
    return text;
}
}  // namespace

OvtSdkError::OvtSdkError(unsigned long status) : std::runtime_error(Sentence(status)), status_(status) {}
OvtSdkError::~OvtSdkError() = default;

// Zero means success and returns normally, so a result can be passed straight in without a test.
void ovtsdkerrors_throwError(unsigned long status)
{
    if (status != 0)
        throw OvtSdkError(status);
}
