// Shell security: the platform shell's security level through the security
// driver, its dialogs, the standard shell switch, and listeners told of level
// changes on a hidden window's thread of the library. Until the platform's
// security service runs, every function but the two shell switches throws
// std::runtime_error "The Security API is not available on this device.".
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <string>

namespace OrvelVantrik::System::Security {

enum SecurityLevel : int {
    SecurityLevel1 = 1,
    SecurityLevel2 = 2,
    SecurityLevel4 = 4,
};

class OVTSDK_API SecurityEvent {
public:
    SecurityEvent();
    SecurityEvent(SecurityEvent const& other);
    SecurityEvent& operator=(SecurityEvent const& other);
    virtual ~SecurityEvent();
    virtual std::wstring EventDescription() const = 0;
};

// "The Orvel Vantrik shell security level was changed."
class OVTSDK_API ShellSecurityLevelChangeEvent : public SecurityEvent {
public:
    ShellSecurityLevelChangeEvent();
    ~ShellSecurityLevelChangeEvent() override;
    std::wstring EventDescription() const override;
};

// Called on the library's notice-window thread while the listener list is locked.
class OVTSDK_API SecurityListener {
public:
    SecurityListener();
    SecurityListener(SecurityListener const& other);
    SecurityListener& operator=(SecurityListener const& other);  // copies nothing
    virtual ~SecurityListener();
    virtual void SecurityEventCallback(SecurityEvent const& event) = 0;
};

OVTSDK_API bool EnableStandardShell();
OVTSDK_API bool DisableStandardShell();
OVTSDK_API SecurityLevel GetShellSecurityLevel();
// std::invalid_argument for a level other than 1, 2, 4 or a refused change.
OVTSDK_API void SetShellSecurityLevel(SecurityLevel level, std::wstring const& password);
OVTSDK_API void ShowShellSecurityConfigDialog();
OVTSDK_API void ShowShellSecurityChangeDialog();
// std::invalid_argument when already registered / not registered.
OVTSDK_API void RegisterNotificationListener(SecurityListener& listener);
OVTSDK_API void DeregisterNotificationListener(SecurityListener& listener);

}  // namespace OrvelVantrik::System::Security
