// Control panel of the simulated device: what a test or the ovtdevice tool does to
// the handheld (plug a port, drain the battery, name the machine). Everything is
// kept in the device root, so a running program sees changes made by another
// process; plugs and unplugs reach it as device notifications.
#pragma once

#include "OvtSdkCommon.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace OvtSim {

// Chooses the device root (host folder) for this process; without a call the
// library takes $PELAGOR_DEVICE_ROOT, else the program's default root.
OVTSDKCOMMON_API void SetDeviceRoot(const std::string& hostPath);
OVTSDKCOMMON_API std::string DeviceRoot();

// A serial port of the device: its driver key under HKLM\Drivers\BuiltIn (or the
// root given) and, when plugged, its presence on the device bus.
struct PortSpec {
    std::wstring prefix = L"COM";             // "COM", "GPD" or "BSP"
    int index = 1;
    std::wstring root = L"Drivers\\BuiltIn";  // registry root of the driver key
    std::wstring key;                         // sub-key name; empty: prefix + index
    std::optional<uint32_t> location;
    std::optional<std::wstring> friendlyName;  // "SDKFriendlyName"
    std::optional<uint32_t> sdkList;           // "SDKList"
};
// The device name of a port: "COM3:" below 10, "\$device\COM12:" from 10.
OVTSDKCOMMON_API std::wstring PortName(const std::wstring& prefix, int index);
// Writes the driver key. False when the registry cannot be written.
OVTSDKCOMMON_API bool InstallPort(const PortSpec& port);
// Makes the device present (announced) or absent. False on a bad name or a write failure.
OVTSDKCOMMON_API bool PlugDevice(const std::wstring& deviceName, const std::wstring& interfaceClass = L"");
OVTSDKCOMMON_API bool UnplugDevice(const std::wstring& deviceName);
OVTSDKCOMMON_API std::vector<std::wstring> PresentDevices();
// Registry values for any key (HKEY_LOCAL_MACHINE).
OVTSDKCOMMON_API bool SetRegistryDword(const std::wstring& key, const std::wstring& name, uint32_t value);
OVTSDKCOMMON_API bool SetRegistryString(const std::wstring& key, const std::wstring& name, const std::wstring& value);

// Named state values ("system" and "power" groups), as the tool shows them.
OVTSDKCOMMON_API bool SetValue(const std::string& group, const std::string& name, const std::wstring& value);
OVTSDKCOMMON_API std::optional<std::wstring> GetValue(const std::string& group, const std::string& name);
OVTSDKCOMMON_API std::vector<std::pair<std::string, std::wstring>> Values(const std::string& group);

// Remote sockets: the switch in the registry, the peer's host table (name ->
// dotted address; "localhost" is 127.0.0.1 unless given), and faults the peer
// makes on the next message of a type (1 created, 4 connected, 6 stream data,
// 14 and 16 lookup replies, 22 option reply, 28 bound ...).
enum class RemotePeerFault {
    None,
    Garbage,         // an unknown message in its place
    Short,           // cut to 6 bytes (a lone byte when it was shorter)
    Long,            // padded to 300 bytes
    BadLength,       // the shared memory's length field claims 5,000 bytes
    Silent,          // never sent
    DropMidMessage,  // stream data: the peer closes the session after this part
};
OVTSDKCOMMON_API void SetRemotePeerFault(RemotePeerFault fault, int messageType);
OVTSDKCOMMON_API bool SetRemoteSocketsEnabled(bool on);
OVTSDKCOMMON_API bool SetRemoteHost(const std::string& name, const std::wstring& address);

// Peripherals ("peripherals" group): the docking station and the tether port
// (hasTetherPort false: the device has none), each change told to a running
// program within a second (at once in this process).
OVTSDKCOMMON_API bool SetDockingStation(bool attached, const std::wstring& deviceType = L"Desk Dock");
OVTSDKCOMMON_API bool SetTetherPort(bool connected, const std::wstring& deviceType = L"Tether Cable",
                                    bool hasTetherPort = true);
// Paired Bluetooth serial-profile devices: address -> "name" or "name (scanner)".
OVTSDKCOMMON_API std::vector<std::pair<std::wstring, std::wstring>> PairedBluetoothDevices();

// Shell security ("security" group: Level, Password, StandardShell,
// DialogsAvailable, RefuseWindows). A service that is not running leaves
// "VrkSecurity-Ready" unsignalled and "SEC1:" absent; set it before the library's
// first use. A level set here is told to registered programs as the driver's own.
OVTSDKCOMMON_API bool SetSecurityServiceRunning(bool running);
OVTSDKCOMMON_API bool SetSecurityLevel(int level);

// The device-services library's clock (once the library has been used in this
// process): tests switch it to manual time and move it; false without it.
OVTSDKCOMMON_API bool UseManualClock();
OVTSDKCOMMON_API bool UseRealClock();
OVTSDKCOMMON_API bool AdvanceClock(uint64_t ms);

// LEDs ("led" group: Present 0 for a device without LEDs, DriverReady 0 for a
// driver that fails to enumerate; <LED>.Colour and <LED>.Timeline, the last
// changes as "ms=colour;"). The device has "Status" (Off, Red, Green, Amber:
// Amber is Red and Green together) and "Radio" (Off, Blue).
struct LedChange {
    uint64_t ms;          // on the library's clock
    std::wstring colour;  // the colour it changed to
};
// Every change an LED made in this process, oldest first.
OVTSDKCOMMON_API std::vector<LedChange> LedTimeline(const std::wstring& led);
OVTSDKCOMMON_API void ClearLedTimelines();
// Faults of the capture drivers' requests: driver "SCS", "IMG" or "RFD", the
// request code, and how often (-1: every time). Fail and Busy refuse the request
// (errors 31 and 170); Short, Long and Garbage answer it with half the byte count,
// a count 8 bytes beyond what was written, or the output filled with noise.
enum class DriverFault { None, Fail, Busy, Short, Long, Garbage };
OVTSDKCOMMON_API bool SetDriverFault(const std::wstring& driver, uint32_t code, DriverFault fault, int times = -1);

// Scanner ("scanner" group: Driver, Enabled, InternalScanner, ExternalScanner,
// InternalScannerType, ExternalScannerType, Setting.<name>, NextBarcode,
// NextSymbology, RefuseWindows). What happens at the scanner reaches every program
// that registered with it, in the order sent: a scan (dwData's low byte is the
// symbology; the bytes are the driver's data as it sends them), a failed scan,
// the single click and the double click with its character.
// The driver holds a scan of up to kMaxScanCharacters UTF-16 characters (the
// longest 2-D code) and a terminator: a longer one is refused here (false), and
// one that reaches the driver's mailbox otherwise is told as a failed scan
// (code 111), never cut.
inline constexpr size_t kMaxScanCharacters = 7089;
OVTSDKCOMMON_API bool InjectScan(uint32_t dwData, const std::vector<uint8_t>& bytes);
OVTSDKCOMMON_API bool InjectScanText(int symbologyId, const std::wstring& text);
OVTSDKCOMMON_API bool InjectScanFailure(uint32_t code);
OVTSDKCOMMON_API bool InjectSingleClick();
OVTSDKCOMMON_API bool InjectDoubleClick(wchar_t c);
// The imager ("imager" group: FriendlyName, the sizes HSize/VSize with their
// HMin/HMax/VMin/VMax, Contrast, Brightness, ExposureTime, AutoExposure,
// SubSampling/MaxSubSampling, MaxFileSize, FileType 1 BMP or 2 JPEG,
// Illumination, Scanning, Power, Instances). Present: announced as "IMG1:"
// under the imager class. A capture writes a real BMP or JPEG of the set size
// (divided by 2 to the power of the sub-sampling factor) to the device path given,
// adding ".bmp" or ".jpg" to a name without an extension; it fails when the
// folder is missing.
OVTSDKCOMMON_API bool SetImagerPresent(bool present, const std::wstring& friendlyName = L"Lumagrex SX5000 ST");

// RFID ("rfid" group: Manufacturer, Major, Minor, TagTypes, RefuseWindows, and
// LieScanCount, LieUidLength, LieTypeCount for answers that do not add up). The
// switch is the registry value "RfidEnabled"; readers are "RFD1:".."RFD9:".
// Tags in the field answer every reader: blocks of blockSize bytes, locks
// kept per block (a locked block refuses writes).
OVTSDKCOMMON_API bool SetRfidEnabled(bool on);
OVTSDKCOMMON_API bool SetRfidReader(int index, bool present);
// What a tag can hold (ISO 15693's bounds): 1 to 256 blocks of 1 to 32 bytes, a
// UID of 1 to 28 bytes; a tag beyond them is refused (false).
inline constexpr size_t kMaxTagBlocks = 256;
inline constexpr size_t kMaxTagBlockSize = 32;
inline constexpr size_t kMaxTagUidBytes = 28;
OVTSDKCOMMON_API bool PutTagInField(uint8_t type, const std::vector<uint8_t>& uid, uint32_t blocks, uint32_t blockSize,
                                    const std::vector<uint8_t>& data = {});
OVTSDKCOMMON_API bool RemoveTagFromField(const std::vector<uint8_t>& uid);
OVTSDKCOMMON_API std::vector<uint8_t> TagData(const std::vector<uint8_t>& uid);

// The trigger pressed or released: the scanner, the imager and the RFID readers
// hear it, and every trigger consumer gets the event (source 1).
OVTSDKCOMMON_API bool PressTrigger(bool down);

// Backlight ("backlight" group: Supported 0 for a device without backlight
// control, and the settings by id: Setting8=80, Bool0=1).
// Sound ("sound" group: Beeper 0 for a device without one, Broken 1 for a beeper
// that fails; RepeatingWave and RepeatInterval while a wave repeats).
struct Tone {
    int frequency;
    int durationMs;
    int volume;
};
// Every tone played in this process, oldest first; the state file keeps the last ones.
OVTSDKCOMMON_API std::vector<Tone> TonesPlayed();
// Wireless LAN ("wlan" group): a network in range (set again to change it; the
// SSID as bytes, 1 to 32), taken out of range, and the saved configurations' SSIDs.
struct WlanNetwork {
    std::string ssid;
    std::string mac = "00:11:22:33:44:55";
    int infrastructure = 1;   // 0 ad hoc
    int authentication = 0;   // 0 open ... 5 WPA2-PSK
    int encryption = 0;       // 0 none, 1 WEP, 2 TKIP, 3 AES
    int signalStrength = -60; // dBm
    int channelFrequency = 2437;  // MHz
};
OVTSDKCOMMON_API bool SetWlanNetwork(const WlanNetwork& network);
OVTSDKCOMMON_API bool RemoveWlanNetwork(const std::string& ssid);
OVTSDKCOMMON_API std::vector<std::string> SavedWlanConfigurations();

// The cellular modem ("wwan" group: Present, Radio, SimInserted, Pin, PinEnabled,
// PinAttempts, HomeProvider, HomeProviderName, "Provider.<id>=<name>,<forbidden>",
// RegisterState, Provider, PacketState, Rssi, ErrorRate, ServiceCenter, SimId,
// "Sms.<index>"). Changes through these are told to a running program's
// indications at once (other processes' within half a second).
OVTSDKCOMMON_API bool SetWwanValue(const std::string& name, const std::wstring& value);
// A text message arrives (unread) in the modem's store; false when the store is full.
OVTSDKCOMMON_API bool ReceiveSms(const std::wstring& number, const std::wstring& text);
// The store's messages in index order: number, text.
OVTSDKCOMMON_API std::vector<std::pair<std::wstring, std::wstring>> StoredSms();

// The other party of a voice call, in this process: "incoming:<number>" rings the
// device, "answer" answers the calls it dialled, "hangup" ends every call. (The
// tool leaves the same texts as "VoiceAction" in the "wwan" group.) Phonebook
// entries are "Entry.<book>.<slot>" in the "phonebook" group (books 0 SIM,
// 1 modem, 2 own numbers, 3 dialled).
OVTSDKCOMMON_API bool VoiceAction(const std::wstring& action);

// Backup profiles the device knows, by profile file ("restorix" group).
OVTSDKCOMMON_API std::vector<std::wstring> BackupProfiles();

// Display ("display" group: Orientation as the display-mode value, 0, 1 (90),
// 2 (180) or 4 (270); Rotations, the rotations offered as a mask of 1, 2 and 4
// (0: the display does not rotate); TouchInstalled, TouchEnabled). Rotating
// here is what another program or the tool does: running programs are told.
OVTSDKCOMMON_API bool SetDisplayRotations(uint32_t mask);
// degrees 0, 90, 180 or 270; false for a rotation the display does not offer.
OVTSDKCOMMON_API bool RotateDisplay(int degrees);
// A WM_SETTINGCHANGE with this wParam to every window of the library.
OVTSDKCOMMON_API void BroadcastSettingChange(uint32_t wParam);

// Keyboard ("keyboard" group: Modifier.<key> and Cycle.<key>, KeyboardType,
// LastCommand, the remappings in force Remap.<key>.<plane>=value,function and the
// scan-code tables Table0 to Table2 as "scancode:virtualkey:value;").
// A modifier key changes state: stored, and told to this process's keyboard
// receivers on the delivery thread; returns once they have been told.
OVTSDKCOMMON_API bool SetModifierKeyState(int key, int state);
// A one-value notification (0: the layout was reloaded), delivered the same way.
OVTSDKCOMMON_API void SendKeyboardNotification(uint32_t value);
// How many keyboard receivers exist in this process.
OVTSDKCOMMON_API int KeyboardReceivers();

}  // namespace OvtSim
