// The handheld's common device library, as the device-services library calls it.
// This is our simulated one: it keeps the device's state in the device root (see
// docs/device-library.md) and drives the simulated stream drivers.
//
// Statuses: 0 is success; anything else goes to ovtsdkerrors_throwError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#define OVTSDKCOMMON_API __attribute__((visibility("default")))

namespace OvtSdkStatus {
inline constexpr unsigned long kInvalidArgument = 0x20000001;
inline constexpr unsigned long kUnknownPowerSource = 0x20000002;
inline constexpr unsigned long kValueNotAllowed = 0x20000003;
inline constexpr unsigned long kLocked = 0x20000004;
inline constexpr unsigned long kTooLarge = 0x20000005;
inline constexpr unsigned long kBufferTooSmall = 0x20000006;
inline constexpr unsigned long kStorageFailed = 0x20000007;
inline constexpr unsigned long kUnknownKey = 0x20000008;
inline constexpr unsigned long kNoDevice = 0x20000030;
inline constexpr unsigned long kNotFound = 0x20000031;
inline constexpr unsigned long kNotSupported = 0xE7050032;
inline constexpr unsigned long kNoRemapping = 0xE7050490;
}  // namespace OvtSdkStatus

// What ovtsdkerrors_throwError throws: the status and a sentence naming it.
class OVTSDKCOMMON_API OvtSdkError : public std::runtime_error {
public:
    explicit OvtSdkError(unsigned long status);
    ~OvtSdkError() override;
    unsigned long Status() const { return status_; }

private:
    unsigned long status_;
};

// Returns for 0; throws OvtSdkError for anything else.
OVTSDKCOMMON_API void ovtsdkerrors_throwError(unsigned long status);

class OVTSDKCOMMON_API PowerManagementManager {
public:
    static PowerManagementManager* GetInstance();
    unsigned long GetBatterySuspendThreshold();
    void SetBatterySuspendThreshold(unsigned long percent);
    int GetSuspendTimeout(const std::wstring& source);
    int GetSystemIdleTimeout(const std::wstring& source);
    int GetUserIdleTimeout(const std::wstring& source);
    void SetSuspendTimeout(const std::wstring& source, int value);
    void SetSystemIdleTimeout(const std::wstring& source, int value);
    void SetUserIdleTimeout(const std::wstring& source, int value);
    std::vector<int> GetValidSuspendTimeouts(const std::wstring& source);
    std::vector<int> GetValidSystemIdleTimeouts(const std::wstring& source);
    std::vector<int> GetValidUserIdleTimeouts(const std::wstring& source);
    std::vector<std::wstring> EnumeratePowerSources();
    bool Suspend();
    bool ColdBoot();
    bool WarmBoot();
    bool GetWakeupKey(int key);
    void SetWakeupKey(int key, bool enabled);
    unsigned long GetPowerOnKeyguard(int& value);
    unsigned long SetPowerOnKeyguard(int value);

private:
    PowerManagementManager() = default;
};

// op 1 reads the key's reset enable into *value, op 0 writes it from *value.
extern "C" OVTSDKCOMMON_API unsigned long power_ResetKeyEnable(int op, int key, unsigned char* value);

class OVTSDKCOMMON_API SystemManager {
public:
    static SystemManager* GetInstance();
    int GetFreeProgramMemorySize();
    int GetFreeStorageMemorySize();
    int GetTotalPhysicalRAMSize();
    void GetMachineUniqueIdentifier(std::wstring& out);
    void GetMachineType(std::wstring& out);
    void GetMachineModel(std::wstring& out);
    void GetUserSuppliedMachineName(std::wstring& out);
    void GetUserSuppliedMachineDescription(std::wstring& out);
    void GetSystemInformation(std::vector<std::pair<std::wstring, std::wstring>>& out);

private:
    SystemManager() = default;
};

// Permanent data: *capacity is the most bytes the area holds.
extern "C" OVTSDKCOMMON_API unsigned long system_GetPermanentDataStatus(int32_t* capacity, uint32_t* size,
                                                                        uint8_t* locked);
extern "C" OVTSDKCOMMON_API unsigned long system_ReadPermanentData(char* buffer, uint32_t size);
extern "C" OVTSDKCOMMON_API unsigned long system_WritePermanentData(const char* data, uint32_t size);
extern "C" OVTSDKCOMMON_API unsigned long system_LockPermanentData();

// Peripherals. The tether-port calls throw std::runtime_error on a device
// without a tether port. A peripheral handle names a peripheral type; it stays
// valid for the life of the process. In the setting calls 1 reads, 0 writes.
OVTSDKCOMMON_API bool inDockingStationCommon();
OVTSDKCOMMON_API bool tetherPortConnectedCommon();
OVTSDKCOMMON_API std::wstring dockingStationDeviceTypeCommon();
OVTSDKCOMMON_API std::wstring tetherPortDeviceTypeCommon();
// Null for a type the device does not have.
extern "C" OVTSDKCOMMON_API void* Peripheral_GetType(const wchar_t* name);
extern "C" OVTSDKCOMMON_API unsigned long PeripheralBoolSetting(void* handle, int read, int setting, int* value);
extern "C" OVTSDKCOMMON_API unsigned long PeripheralSetting(void* handle, int read, int setting, int* value);
extern "C" OVTSDKCOMMON_API unsigned long Peripheral_BluetoothNativePairSPP(const wchar_t* address, const wchar_t* passkey,
                                                                           const wchar_t* name, int scanner);
extern "C" OVTSDKCOMMON_API unsigned long Peripheral_BluetoothNativeUnpairSPP(const wchar_t* address);
// The docking/tether change event: open (its name into a 260-character buffer),
// wait (0 changed, 1 timed out), close.
extern "C" OVTSDKCOMMON_API uintptr_t DtpInitializeEventCommon(wchar_t* name);
extern "C" OVTSDKCOMMON_API int DtpWaitForEventCommon(uintptr_t event, uint32_t timeoutMs);
extern "C" OVTSDKCOMMON_API void DtpUnInitializeEventCommon(uintptr_t event, wchar_t* name);

// The standard shell on and off.
extern "C" OVTSDKCOMMON_API unsigned long Standardshell_Enable();
extern "C" OVTSDKCOMMON_API unsigned long Standardshell_Disable();

// LEDs. LED_Enumerate fills at most *count descriptors (in: the table's room)
// and sets *count to the number of LEDs. LED_Set shows the colour at that
// position of the LED's colour list (positions combine bitwise).
struct LED_Descriptor {
    wchar_t name[32];
    uint32_t baseColourCount;
    uint32_t baseColours[8];
    uint32_t colourCount;
    uint32_t colours[8];
    uint32_t onColour;
    uint32_t offColour;
    uint32_t initialIndex;
};
extern "C" OVTSDKCOMMON_API unsigned long LED_Enumerate(LED_Descriptor* table, uint32_t* count);
// The colour's name into buffer (size wide characters, terminated).
extern "C" OVTSDKCOMMON_API unsigned long LED_GetColourName(uint32_t colourId, wchar_t* buffer, uint32_t size);
extern "C" OVTSDKCOMMON_API unsigned long LED_Set(uint32_t led, uint32_t value);
// Releases nothing a later LED_Set needs: the other LEDs keep working.
extern "C" OVTSDKCOMMON_API void LED_Dispose();

// Backlight: 1 when the device has a controllable backlight. In the setting
// calls get 1 reads into *value and 0 writes it; ids 0 and 2 are switches
// (backlight_BoolSetting), 4 to 18 numbers. Intensities and thresholds are 0 to
// 100, times one of the valid times; anything else is refused unchanged.
extern "C" OVTSDKCOMMON_API int backlight_Supported();
extern "C" OVTSDKCOMMON_API unsigned long backlight_Setting(int get, int id, int32_t* value);
extern "C" OVTSDKCOMMON_API unsigned long backlight_BoolSetting(int get, int id, int32_t* value);

// Sound. A tone is a frequency (20 to 20000 Hz), a duration (1 to 10000 ms) and
// a volume (0 to 100); a refused tone's status has its sentence and whether it is
// an argument error from GetPlayToneErrorMessage (size narrow characters).
OVTSDKCOMMON_API bool HasBeeperCommon();
OVTSDKCOMMON_API unsigned long PlayToneCommon(int frequency, int durationMs, int volume);
OVTSDKCOMMON_API void GetPlayToneErrorMessage(unsigned long status, char* buffer, int size, int* argumentError);
// A wave file of the device played again and again, intervalMs apart.
extern "C" OVTSDKCOMMON_API unsigned long Sound_PlayRepeatingWave(const wchar_t* wave, int intervalMs);
extern "C" OVTSDKCOMMON_API unsigned long Sound_StopRepeatingWave();

// Display and touch screen. DisplayManager lists the display's properties as
// name and value pairs.
extern "C" OVTSDKCOMMON_API unsigned long system_TouchscreenStatus(int32_t* installed, int32_t* enabled);
extern "C" OVTSDKCOMMON_API unsigned long system_EnableTouchscreen(int32_t enable);
class OVTSDKCOMMON_API DisplayManager {
public:
    static std::vector<std::pair<std::wstring, std::wstring>> GetDisplayProperties();
};
// The simulated display behind ChangeDisplaySettingsEx: mode is a 192-byte
// display-mode record (dmSize at byte 68, dmFields at 72, dmDisplayOrientation at
// 188). Returns 0 on success or a negative DISP_CHANGE code. A rotation is told
// to every window of the library as WM_SETTINGCHANGE(0x3002), also one another
// process makes while ovtsim_WatchDisplay is on.
extern "C" OVTSDKCOMMON_API int32_t ovtsim_ChangeDisplaySettings(void* mode, uint32_t flags);
// On: watch the device for rotations other processes make; off joins the watcher.
extern "C" OVTSDKCOMMON_API void ovtsim_WatchDisplay(int on);

// Keyboard. Keys, states, cycles, functions and flags are the library's
// enumerations' values; an unknown key is kUnknownKey.
extern "C" OVTSDKCOMMON_API unsigned long keyboard_GetModifierState(int32_t key, int32_t* state);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_GetScanCode(int32_t key, int32_t* scanCode);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_SetModifierCycle(int32_t key, int32_t cycle);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_GetModifierCycle(int32_t key, int32_t* cycle);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_InjectKeyboardCommand(int32_t function, int32_t value, int32_t flags);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_TranslateToTriggerID(int32_t key, uint32_t* triggerId);
class OVTSDKCOMMON_API KeyboardManager {
public:
    static KeyboardManager* GetInstance();
    std::wstring GetKeyboardTypeStringCommon();

private:
    KeyboardManager() = default;
};
// Receives the keyboard's notifications on the keyboard's delivery thread
// between Attach and Detach: (key, state) when a modifier key changes, one value
// for a command (0: the layout was reloaded). A derived class attaches at the end
// of its constructor and detaches first thing in its destructor, so no delivery
// meets a half-made object; Detach waits for a delivery to this object in
// progress, unless called on the delivery thread. The destructor detaches too.
class OVTSDKCOMMON_API KeyboardWindowMessage {
public:
    KeyboardWindowMessage();
    virtual ~KeyboardWindowMessage();
    KeyboardWindowMessage(const KeyboardWindowMessage&) = delete;
    KeyboardWindowMessage& operator=(const KeyboardWindowMessage&) = delete;
    virtual void OnNotification(uint32_t first, uint32_t second);
    virtual void OnNotification(uint32_t value);

protected:
    void Attach();
    void Detach();
};
// Per-object key remappings: an object index owns remappings, keyed by key and
// plane keyboard-wide (a newer one replaces an older). RemoveAll reads the index
// at the object's address.
extern "C" OVTSDKCOMMON_API uint32_t keyboard_GetObjectIndex();
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RemoveObjectIndex(uint32_t index);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_AddObjectRemap(uint32_t index, int32_t key, int32_t plane,
                                                                  int32_t value, int32_t function);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RemoveObjectRemap(int32_t key, int32_t plane);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RemoveAllObjectRemaps(const void* object);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RestoreObjectRemaps(uint32_t index);
// The remappings in force: with null arrays *count is how many there are; with
// arrays, *count goes in as their room and comes out as the number written.
// Arrays: key, plane, value, function.
extern "C" OVTSDKCOMMON_API unsigned long keyboard_getAllScancodeRemaps(uint32_t* count, uint32_t* keys,
                                                                        uint32_t* planes, uint32_t* values,
                                                                        uint32_t* functions);
// Scan-code remapping tables 0 (normal), 1 (orange) and 2 (blue), each of at
// most 128 entries. Packed entry, 6 bytes: scan code (16-bit LE), virtual key
// (16-bit LE), value, 0. The table read comes in memory from malloc: free() it.
extern "C" OVTSDKCOMMON_API unsigned long keyboard_AddScancodeRemap(int32_t table, uint16_t scanCode,
                                                                    uint16_t virtualKey, uint8_t value);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RemoveScancodeRemap(int32_t table, uint16_t scanCode);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_RemoveAllScancodeRemaps(int32_t table);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_SetScancodeRemapDirect(int32_t table, uint32_t count,
                                                                          const void* entries);
extern "C" OVTSDKCOMMON_API unsigned long keyboard_getScancodeRemapTableDirect(int32_t table, uint32_t* count,
                                                                               void** entries);

// The device-services library's clock, installed by it: what the simulated
// device records (the LED timeline) is stamped on it, and tests drive it.
struct OvtSimClock {
    uint64_t (*nowMs)();
    void (*useManual)();
    void (*useReal)();
    void (*advance)(uint64_t ms);
};
// Null uninstalls.
extern "C" OVTSDKCOMMON_API void ovtsim_SetClock(const OvtSimClock* clock);
// Scanner detection and symbology translation (status 0 on success).
extern "C" OVTSDKCOMMON_API int scanDetect_IsInternalScannerPresent();
extern "C" OVTSDKCOMMON_API int scanDetect_IsExternalScannerPresent();
// The text stays valid for the life of the process.
extern "C" OVTSDKCOMMON_API const wchar_t* scanDetect_GetInternalScannerType();
extern "C" OVTSDKCOMMON_API const wchar_t* scanDetect_GetExternalScannerType();
extern "C" OVTSDKCOMMON_API unsigned long Scanner_ZEVRAtoImagerBarcodeSymbology(int symbology, int* result);
extern "C" OVTSDKCOMMON_API unsigned long Scanner_ImagerToZevraBarcodeSymbology(int imagerSymbology, int* result);
// The imager's power: op 1 reads it into *value, op 0 sets it from *value.
extern "C" OVTSDKCOMMON_API unsigned long Scanner_PSD_PowerState(int op, uint8_t* value);
// An imager device of the library has gone.
extern "C" OVTSDKCOMMON_API void Scanner_PSD_EndInstance();

// Trigger services. Sources are the device's trigger buttons (1 "Scan", 2 "Left",
// 3 "Right"); consumers are named claims on them. Statuses: 0 done, 1 failed,
// 3 no memory, 4 no such source or consumer (or already there, for creation),
// 7 more room needed (lists), 9 no such consumer, 12 bad driver state,
// 15 source held exclusively, 16 driver not available.
namespace OVT::Trigger {

// Operations counted from 1 in declaration order; the library calls them by number.
class OVTSDKCOMMON_API TriggerDriverApi {
public:
    virtual ~TriggerDriverApi();                                                    // 1
    virtual uint32_t Open() = 0;                                                    // 2
    virtual uint32_t SetSourceEnabled(uint32_t source, uint32_t on) = 0;            // 3
    virtual uint32_t SetSourceRepeat(uint32_t source, uint32_t ms) = 0;             // 4
    virtual uint32_t SetSourceHold(uint32_t source, uint32_t ms) = 0;               // 5
    // Lists: null buffer asks for the length (characters, with every terminator)
    // and count, answered with 7; else fills the buffer of *length characters.
    virtual uint32_t ListSources(wchar_t* buffer, uint32_t* length, uint32_t* count) = 0;  // 6
    virtual uint32_t ListConsumersOf(uint32_t source, wchar_t* buffer, uint32_t* length,
                                     uint32_t* count) = 0;                          // 7
    virtual uint32_t DeleteConsumer(const wchar_t* name, uint32_t scope) = 0;       // 8
    virtual uint32_t CreateConsumer(const wchar_t* name, uint32_t priority) = 0;    // 9
    virtual uint32_t AssignSource(uint32_t source, const wchar_t* consumer, uint32_t flags) = 0;  // 10
    virtual uint32_t UnassignSource(uint32_t source, const wchar_t* consumer) = 0;  // 11
    virtual uint32_t UnassignAll(uint32_t source, uint32_t reserved) = 0;           // 12
    virtual uint32_t GetSourceEnabled(uint32_t source, uint32_t* on) = 0;           // 13
    virtual uint32_t GetSourceRepeat(uint32_t source, uint32_t* ms) = 0;            // 14
    virtual uint32_t GetSourceHold(uint32_t source, uint32_t* ms) = 0;              // 15
    virtual uint32_t RenameSource(uint32_t source, const wchar_t* name) = 0;        // 16
    virtual uint32_t SetSourceKey(uint32_t source, uint32_t key) = 0;               // 17
    virtual uint32_t GetSourceName(uint32_t source, wchar_t* buffer, uint32_t size) = 0;  // 18
};

struct TriggerEventRecord {
    uint32_t source;
    uint32_t state;  // 1 pressed, 2 released
};

class OVTSDKCOMMON_API TriggerConsumerListener {
public:
    virtual ~TriggerConsumerListener();
    virtual void OnTriggerEvent(const TriggerEventRecord& event) = 0;
};

// Hears every trigger event published on the device, on a thread of the common
// library. Deleting it returns when no callback is running (unless called from one).
class OVTSDKCOMMON_API TriggerConsumer {
public:
    virtual ~TriggerConsumer();
    virtual uint32_t Register(TriggerConsumerListener* listener) = 0;  // 3: null or already registered
};

class OVTSDKCOMMON_API EventPublisher {
public:
    virtual ~EventPublisher();
    // record: u32 size 12, u32 source, u8 1 when released; 'pressed' repeats it.
    virtual uint32_t Publish(const void* record, uint32_t pressed) = 0;
};

}  // namespace OVT::Trigger

// Null when it cannot be made; the caller deletes what it gets.
extern "C++" OVTSDKCOMMON_API OVT::Trigger::TriggerDriverApi* CreateTriggerDriverApi();
extern "C++" OVTSDKCOMMON_API OVT::Trigger::TriggerConsumer* CreateTriggerConsumer(int kind, const wchar_t* name);
extern "C++" OVTSDKCOMMON_API OVT::Trigger::EventPublisher* CreateEventPublisher(int kind, const wchar_t* queueName);
extern "C" OVTSDKCOMMON_API uint32_t triggerCommon_GetTriggerSourceId(OVT::Trigger::TriggerDriverApi* driver,
                                                                      const wchar_t* name, uint32_t* id);

#include "OvtSdkRestorix.h"
#include "OvtSdkWlan.h"
#include "OvtSdkWwan.h"
#include "OvtSdkVoice.h"

// The simulated device's side of the kernel, installed by the device-services
// library: drivers post window messages and announce interfaces through it.
struct OvtSimHost {
    int (*postMessage)(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void (*deviceChanged)(const wchar_t* name, const wchar_t* interfaceClass, int attached);
    // Sent, not posted: returns when the window has handled it (WM_COPYDATA).
    intptr_t (*sendMessage)(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
};
// WM_COPYDATA's record, as the device library's windows read it.
struct OvtSimCopyData {
    uintptr_t dwData;
    uint32_t cbData;
    void* lpData;
};
// Null uninstalls; returns when no call through the old host is in flight.
extern "C" OVTSDKCOMMON_API void ovtsim_SetHost(const OvtSimHost* host);
// The kernel objects a driver shares with the device library (named events and
// named shared memory live in the library's name space). Handles are opaque.
struct OvtSimKernel {
    uintptr_t (*createEvent)(const wchar_t* name, int manualReset);  // 0 on failure
    int (*setEvent)(uintptr_t event);
    int (*resetEvent)(uintptr_t event);
    // 0 signalled, 1 timed out, -1 failed.
    int (*waitEvent)(uintptr_t event, uint32_t timeoutMs);
    // A view of size bytes, or null; *handle receives the mapping.
    void* (*createMapping)(const wchar_t* name, uint32_t size, uintptr_t* handle);
    void (*unmapView)(void* view);
    void (*closeHandle)(uintptr_t handle);
};
// Null uninstalls. Drivers that need the kernel refuse to open without one.
extern "C" OVTSDKCOMMON_API void ovtsim_SetKernel(const OvtSimKernel* kernel);
// Announces every present device through the host, then watches for plugs and
// unplugs until ovtsim_StopDeviceWatch (which joins the watcher).
extern "C" OVTSDKCOMMON_API int ovtsim_StartDeviceWatch();
extern "C" OVTSDKCOMMON_API void ovtsim_StopDeviceWatch();
// The device root this library uses, as a host path (UTF-8).
extern "C" OVTSDKCOMMON_API const char* ovtsim_DeviceRoot();

// Stream drivers of the simulated device, by name ("COM3:"). Open returns an id
// above 0, or 0 with *error set (a Windows error code). The prefixes it drives
// come as one comma-separated text ("COM,GPD,BSP").
extern "C" OVTSDKCOMMON_API const wchar_t* ovtsim_DriverPrefixes();
extern "C" OVTSDKCOMMON_API int64_t ovtsim_DriverOpen(const wchar_t* name, uint32_t access, uint32_t share,
                                                       uint32_t* error);
extern "C" OVTSDKCOMMON_API uint32_t ovtsim_DriverIoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize,
                                                             void* out, uint32_t outSize, uint32_t* returned);
extern "C" OVTSDKCOMMON_API void ovtsim_DriverClose(int64_t id);
