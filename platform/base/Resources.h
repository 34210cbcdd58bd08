// The simulated device's locale record and the program's resources by id.
//
// The locale record (user LCID, system LCID, UI language; 2052 Chinese by default)
// lives in the device root, never in the host's settings. The resource set used
// for lookups is chosen once, from the UI language read at start-up: a switch
// takes effect at the next start, as on the device.
//
// Resource sets: the Chinese set is built into the program (RegisterResourceSet);
// the English set lives in the PelagorRes0409 shared library installed beside the
// program as "<module path>.0409.mui" and is loaded (dlopen) when the UI language
// is 1033. It exports `extern "C" const PelagorResourceTableData* PelagorResourceTable()`.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string>

using LCID = DWORD;
using LANGID = WORD;

inline constexpr LANGID LANG_ID_CHINESE = 2052;
inline constexpr LANGID LANG_ID_ENGLISH = 1033;

BOOL SetUserDefaultLCID(LCID lcid);
BOOL SetSystemDefaultLCID(LCID lcid);
BOOL SetUserDefaultUILanguage(LANGID lang);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// The value stored in the record (which may differ from the active set until the next start).
LANGID GetUserDefaultUILanguage();

struct StringEntry {
    UINT id;
    const wchar_t* text;
};
// Any other resource by kind and id (dialog templates, menus, bitmaps...): the
// data's layout belongs to the layer that defines the kind.
struct ResourceItem {
    UINT kind;
    UINT id;
    const void* data;
};
inline constexpr UINT RESOURCE_KIND_DIALOG = 5;
inline constexpr UINT RESOURCE_KIND_MENU = 4;
inline constexpr UINT RESOURCE_KIND_BITMAP = 2;
inline constexpr UINT RESOURCE_KIND_ICON = 3;

extern "C" {
struct PelagorResourceTableData {
    UINT version;  // PELAGOR_RESOURCE_TABLE_VERSION
    LANGID language;
    const StringEntry* strings;
    size_t stringCount;
    const ResourceItem* items;
    size_t itemCount;
};
}
inline constexpr UINT PELAGOR_RESOURCE_TABLE_VERSION = 1;
inline constexpr const char* PELAGOR_RESOURCE_TABLE_SYMBOL = "PelagorResourceTable";

// Registers a set built into the program (the tables must outlive the program).
void RegisterResourceSet(const PelagorResourceTableData& table);

// The language of the set in use: chosen at the first lookup (or at
// StartResources) from the record's UI language; 1033 needs the English library,
// and falls back to the built-in Chinese set when it is missing or unusable.
LANGID ActiveResourceLanguage();
void StartResources();
// Forgets the chosen set so the next lookup chooses again, as after a restart. For tests.
void RestartResourcesForTest();

// Text of string id in the active set; empty when absent.
std::wstring LoadStringW(UINT id);
bool LoadStringW(UINT id, std::wstring& out);
// The string of the active set, or fallback (the English text the engines
// carry) when the set has no text under that id.
std::wstring LoadStringOr(UINT id, const wchar_t* fallback);
// Resource of the active set, or nullptr.
const void* FindResourceItem(UINT kind, UINT id);
