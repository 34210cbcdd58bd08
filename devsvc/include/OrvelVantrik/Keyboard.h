// The handheld keyboard: modifier keys, scan codes, trigger identifiers and
// injected commands; listeners told of the keyboard's notifications; per-object
// key remappings that hold while their KeyRemapper lives; and the scan-code
// remapping tables of the normal layer and the two coloured modifier layers.
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <list>
#include <string>

namespace OrvelVantrik::Keyboard {

enum Key : int32_t {
    KeyOrange = 1,
    KeyBlue = 2,
    KeyShift = 3,
    KeyControl = 4,
    KeyAlt = 5,
    KeyScanLeft = 16,
    KeyScanRight = 17,
    KeyScanCenter = 18,
    KeyF1 = 32,
    KeyF2 = 33,
    KeyF3 = 34,
    KeyF4 = 35,
    KeyEnter = 48,
    KeyEscape = 49,
    KeyPower = 64,
};

enum KeyState : int32_t {
    KeyStateUp = 0,
    KeyStateOneShot = 1,  // down for the next key only
    KeyStateLocked = 2,
};

enum ModifierKeyCycle : int32_t {
    CycleOneShotLocked = 0,  // up, one shot, locked, up
    CycleOneShot = 1,        // up, one shot, up
    CycleLocked = 2,         // up, locked, up
};

// Codes of 30 and above stand for a macro index or a Unicode value.
enum Function : int32_t {
    FunctionNone = 0,
    FunctionVirtualKey = 1,
    FunctionOrangeModifier = 2,
    FunctionBlueModifier = 3,
    FunctionBacklight = 4,
    FunctionVolumeUp = 5,
    FunctionVolumeDown = 6,
    FunctionScan = 7,
    FunctionMouseClick = 21,
    FunctionMacroOrUnicode = 30,
};

enum CommandFlags : int32_t {
    CommandPressAndRelease = 0,
    CommandPress = 1,
    CommandRelease = 2,
};

OVTSDK_API KeyState GetModifierKeyState(Key key);
OVTSDK_API int TranslateToScanCode(Key key);
OVTSDK_API void SetModifierKeyCycle(Key key, ModifierKeyCycle cycle);
OVTSDK_API ModifierKeyCycle GetModifierKeyCycle(Key key);
OVTSDK_API void InjectKeyboardCommand(Function function, int value, CommandFlags flags);
OVTSDK_API unsigned long TranslateToTriggerID(Key key);
OVTSDK_API std::wstring KeyboardType();

// Told of the keyboard's notifications on the keyboard's delivery thread, with
// the listener list locked; a callback may register or deregister listeners.
class OVTSDK_API KeyboardListener {
public:
    KeyboardListener();
    KeyboardListener(KeyboardListener const& other);
    KeyboardListener& operator=(KeyboardListener const& other);  // copies nothing
    virtual ~KeyboardListener();
    // A keyboard command (non-zero function code).
    virtual void KeyboardCommandCallback(int32_t function);
    // The keyboard's layout was reloaded.
    virtual void KeyboardResetCallback();
    // A modifier key changed state.
    virtual void ModifierKeyCallback(int32_t key, int32_t state);
};

// Registering twice keeps one entry.
OVTSDK_API void RegisterKeyboardListener(KeyboardListener& listener);
// std::invalid_argument "Attempting to deregister an unregistered listener.".
OVTSDK_API void DeregisterKeyboardListener(KeyboardListener& listener);

// Key remappings that belong to this object: the keyboard applies them while it
// lives and drops them when it is destroyed.
class OVTSDK_API KeyRemapper {
public:
    struct KeyRemapping {
        int32_t key;
        int32_t plane;
        int32_t function;
        int32_t value;
    };

    KeyRemapper();
    ~KeyRemapper();
    KeyRemapper(KeyRemapper const& other) = delete;
    // Shares the other's remappings: they hold until the last object sharing them
    // is destroyed. This object's former ones go when no other object shares them.
    KeyRemapper& operator=(KeyRemapper const& other);
    // key pressed on plane gives function with value. One remapping per key and
    // plane keyboard-wide: a newer one replaces it.
    void Add(int plane, Key key, Function function, int value);
    // Removes the remapping of key on plane, whoever made it.
    void Remove(int plane, Key key);
    void RemoveAll();
    // Applies this object's remappings again (over ones others made since).
    void Restore();
    // Every remapping in force on the keyboard.
    std::list<KeyRemapping> GetAllKeyRemappings() const;

private:
    uint32_t index_;
};

namespace NoChording {

class ScanCodeRemapping;

// One scan-code remapping table of the keyboard. Entries map a scan code to a
// virtual key with a function, macro index or Unicode value.
class OVTSDK_API RemappingTable {
public:
    class OVTSDK_API Remapping {
    public:
        explicit Remapping(Function function);  // virtual key 1 for a mouse click, else 0
        Remapping(unsigned short virtualKey, Function function);
        Remapping(unsigned short virtualKey, unsigned char macroIndexOrUnicode);
        Remapping(Remapping const& other) = default;
        Remapping& operator=(Remapping const& other);
        Function GetFunction() const;  // at most FunctionMacroOrUnicode
        unsigned char GetMacroIndexOrUnicodeValue() const;
        unsigned short GetVirtualKey() const;
        std::wstring ToString() const;  // "(virtual key, value)"

    private:
        friend class RemappingTable;
        uint8_t value_;
        uint8_t spare_ = 0;
        uint16_t virtualKey_;
    };

    class OVTSDK_API TableEntry {
    public:
        TableEntry(unsigned short scanCode, Remapping const& remapping);
        TableEntry(TableEntry const& other) = default;
        TableEntry& operator=(TableEntry const& other);
        unsigned short GetScanCode() const;
        Remapping const& GetRemapping() const;
        std::wstring ToString() const;  // "scan code -> (virtual key, value)"

    private:
        uint16_t scanCode_;
        Remapping remapping_;
    };

    void Add(unsigned short scanCode, Remapping const& remapping);
    void Remove(unsigned short scanCode);
    void RemoveAll();
    // Replaces the whole table; a list the table cannot hold is refused and the
    // table stays as it was.
    void SetEntries(std::list<TableEntry> const& entries);
    std::list<TableEntry> GetEntries() const;
    // The common library's "no remapping" error when the table lacks the scan code.
    Remapping GetRemapping(unsigned short scanCode);
    bool Contains(unsigned short scanCode) const;
    unsigned Size() const;
    std::wstring ToString() const;  // each entry's text and "\n"

protected:
    friend class ScanCodeRemapping;
    constexpr explicit RemappingTable(int table) : table_(table) {}

private:
    int32_t table_;
};

class OVTSDK_API ScanCodeRemapping {
public:
    static RemappingTable NormalTable;
    static RemappingTable OrangeKeyTable;
    static RemappingTable BlueKeyTable;

private:
    ScanCodeRemapping();
};

OVTSDK_API bool operator==(RemappingTable::Remapping const& a, RemappingTable::Remapping const& b);
OVTSDK_API bool operator==(RemappingTable::TableEntry const& a, RemappingTable::TableEntry const& b);
OVTSDK_API bool operator==(RemappingTable::TableEntry const& a, unsigned short scanCode);
OVTSDK_API bool operator==(unsigned short scanCode, RemappingTable::TableEntry const& a);
OVTSDK_API bool operator<(RemappingTable::TableEntry const& a, unsigned short scanCode);
OVTSDK_API bool operator<(unsigned short scanCode, RemappingTable::TableEntry const& a);

}  // namespace NoChording
}  // namespace OrvelVantrik::Keyboard
