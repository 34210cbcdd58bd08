/*
 * Keeps three locale numbers in a small text file and answers lookups of strings and other
 * resources from one indexed table. Each getter parses the file again and each setter rewrites it
 * whole, so no copy of the record stays in memory. The first lookup reads the record's UI
 * language, picks a table and indexes it; later ones use that index. The record and the index have
 * a mutex each. Code holding the index's mutex must not take the record's, since a setter whose
 * write fails takes them in the opposite order.
 */
#include "platform/base/Resources.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr std::wstring_view kLocaleRecord = L"\\Windows\\Locale.dat";

struct LocaleRecord {
    LCID user = LANG_ID_CHINESE;
    LCID system = LANG_ID_CHINESE;
    LANGID ui = LANG_ID_CHINESE;
};

std::mutex g_localeMutex;

// Takes no lock itself. Fields start at their defaults, so a missing file or key leaves 2052; of a
// repeated key the last usable line wins.
LocaleRecord ReadRecord()
{
    LocaleRecord r;
    std::string text;
    if (!ReadWholeFile(kLocaleRecord, text, 4096))
        return r;
    const std::wstring wide = Utf8ToWide(text);
    size_t pos = 0;
    while (pos < wide.size()) {
        size_t end = wide.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = wide.size();
        const std::wstring line = wide.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find(L'=');
        if (eq == std::wstring::npos)
            continue;
        const auto value = ParseInt64(line.substr(eq + 1));
        // The bound keeps the casts below from cutting a value: 66569 would otherwise become 1033
        // as a LANGID.
        if (!value || *value < 0 || *value > 0xFFFF)
            continue;  // a damaged entry keeps its default
        const std::wstring key = line.substr(0, eq);
        if (key == L"UserLCID")
            r.user = static_cast<LCID>(*value);
        else if (key == L"SystemLCID")
            r.system = static_cast<LCID>(*value);
        else if (key == L"UILanguage")
            r.ui = static_cast<LANGID>(*value);
    }
    return r;
}

BOOL WriteRecord(const LocaleRecord& r)
{
    char text[128];
    // The longest text is 62 characters (two ten-digit LCIDs and a five-digit language), so it
    // fits with its terminator.
    std::snprintf(text, sizeof text, "UserLCID=%u\r\nSystemLCID=%u\r\nUILanguage=%u\r\n", r.user, r.system,
                  static_cast<unsigned>(r.ui));
    // SafeWriteFile does not create folders: without this a first write on an empty device would
    // fail.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(L"\\Windows");
    const FileResult result = SafeWriteFile(kLocaleRecord, text);
    if (!result) {
        SetLastError(result.error);
        return FALSE;
    }
    return TRUE;
}

// Reading, changing and writing under one lock keeps two setters from undoing each other's field.
// The change runs with the lock held, so it must not call the getters or setters.
template <typename Change>
BOOL UpdateRecord(Change change)
{
    std::lock_guard lock(g_localeMutex);
    LocaleRecord r = ReadRecord();
    change(r);
    return WriteRecord(r);
}

// The mutex guards every other field. The maps hold pointers into the tables, not copies of texts
// or data.
struct ResourceState {
    std::mutex mutex;
    std::map<LANGID, PelagorResourceTableData> registered;
    bool started = false;
    LANGID active = LANG_ID_CHINESE;
    std::unordered_map<UINT, const wchar_t*> strings;
    std::map<std::pair<UINT, UINT>, const void*> items;
};

ResourceState& Resources()
{
    static ResourceState state;
    return state;
}

// The English library beside the program, or nullptr when it is missing or unusable.
const PelagorResourceTableData* LoadSatelliteTable(LANGID lang)
{
    wchar_t suffix[16];
    // Four hex digits, zero-filled: 1033 gives ".0409.mui".
    std::swprintf(suffix, 16, L".%04X.mui", static_cast<unsigned>(lang));
    const auto host = ResolveHostPath(ModulePath() + suffix);
    if (!host)
        return nullptr;
    void* library = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    using TableFunction = const PelagorResourceTableData* (*)();
    auto table = reinterpret_cast<TableFunction>(dlsym(library, PELAGOR_RESOURCE_TABLE_SYMBOL));
    const PelagorResourceTableData* data = table ? table() : nullptr;
    // The version is checked before any other field is used, as another version may lay out the
    // rest differently.
    if (data == nullptr || data->version != PELAGOR_RESOURCE_TABLE_VERSION) {
        dlclose(library);
        return nullptr;
    }
    // Kept loaded: the strings handed out point into it.
    return data;
}

// Of entries with the same id the first is kept. A null text is skipped, so its id counts as
// absent.
void Index(ResourceState& s, const PelagorResourceTableData& table)
{
    s.strings.clear();
    s.items.clear();
    for (size_t i = 0; i < table.stringCount; ++i)
        if (table.strings[i].text)
            s.strings.emplace(table.strings[i].id, table.strings[i].text);
    for (size_t i = 0; i < table.itemCount; ++i)
        s.items.emplace(std::make_pair(table.items[i].kind, table.items[i].id), table.items[i].data);
}

// The caller holds s.mutex.
void StartLocked(ResourceState& s)
{
    if (s.started)
        return;
    // Set before the choice, so a library that fails to load is not tried again at every lookup.
    s.started = true;
    s.strings.clear();
    s.items.clear();
    // Read without the record's lock: the record is only ever replaced whole
    // (by rename), and a failed write of it looks its texts up here while it
    // holds that lock.
    const LANGID wanted = ReadRecord().ui;
    if (wanted != LANG_ID_CHINESE) {
        if (const PelagorResourceTableData* table = LoadSatelliteTable(wanted)) {
            s.active = wanted;
            Index(s, *table);
            return;
        }
    }
    // The built-in set: Chinese, whatever language could not be loaded.
    auto it = s.registered.find(LANG_ID_CHINESE);
    // Without a Chinese set, the registered one with the lowest language number serves.
    if (it == s.registered.end())
        it = s.registered.begin();
    // Holds even with nothing registered, so that a Chinese set registered later is indexed at
    // once by RegisterResourceSet.
    s.active = LANG_ID_CHINESE;
    if (it != s.registered.end()) {
        s.active = it->first;
        Index(s, it->second);
    }
}

} // namespace

BOOL SetUserDefaultLCID(LCID lcid)
{
    return UpdateRecord([&](LocaleRecord& r) { r.user = lcid; });
}

BOOL SetSystemDefaultLCID(LCID lcid)
{
    return UpdateRecord([&](LocaleRecord& r) { r.system = lcid; });
}

BOOL SetUserDefaultUILanguage(LANGID lang)
{
    return UpdateRecord([&](LocaleRecord& r) { r.ui = lang; });
}

LCID GetUserDefaultLCID()
{
    std::lock_guard lock(g_localeMutex);
    return ReadRecord().user;
}

LCID GetSystemDefaultLCID()
{
    std::lock_guard lock(g_localeMutex);
    return ReadRecord().system;
}

LANGID GetUserDefaultUILanguage()
{
    std::lock_guard lock(g_localeMutex);
    return ReadRecord().ui;
}

void RegisterResourceSet(const PelagorResourceTableData& table)
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    s.registered[table.language] = table;
    if (s.started && table.language == s.active)
        Index(s, table);
}

LANGID ActiveResourceLanguage()
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    StartLocked(s);
    return s.active;
}

void StartResources()
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    StartLocked(s);
}

// Registered sets stay, so the next choice can still find them, and a loaded library stays open,
// so pointers handed out earlier remain valid.
void RestartResourcesForTest()
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    s.started = false;
    s.strings.clear();
    s.items.clear();
}

// The result tells an absent id from an empty text; the text is copied out under the lock.
bool LoadStringW(UINT id, std::wstring& out)
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    StartLocked(s);
    const auto it = s.strings.find(id);
    if (it == s.strings.end()) {
        out.clear();
        return false;
    }
    out = it->second;
    return true;
}

// Id 0 goes straight to the fallback, without starting the resources. The fallback must not be
// null.
std::wstring LoadStringOr(UINT id, const wchar_t* fallback)
{
    std::wstring text;
    if (id != 0 && LoadStringW(id, text) && !text.empty())
        return text;
    return fallback;
}

std::wstring LoadStringW(UINT id)
{
    std::wstring text;
    LoadStringW(id, text);
    return text;
}

const void* FindResourceItem(UINT kind, UINT id)
{
    ResourceState& s = Resources();
    std::lock_guard lock(s.mutex);
    StartLocked(s);
    const auto it = s.items.find({kind, id});
    return it == s.items.end() ? nullptr : it->second;
}
