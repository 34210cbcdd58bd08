/*
 * Keeps registry keys and values in an in-memory tree that is mirrored in one text file. Calls
 * that work on a key go through WithKey, which takes the store's lock, reloads the tree if the
 * file has changed, resolves the handle and then runs the operation. A change rewrites the whole
 * file before the call returns. Handles hold a root and a path rather than a pointer, so they
 * still work after a reload has replaced the tree. A file that cannot be fully read or understood
 * is copied aside, and TakeRegistryDamage reports it once.
 */
#include "platform/base/Registry.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr std::wstring_view kStorePath = L"\\Windows\\Registry.dat";
constexpr std::wstring_view kDamagedCopyPath = L"\\Windows\\Registry.dat.damaged";
constexpr std::string_view kHeader = "PelagorRegistry 1";
// Passed to ReadWholeFile as its limit, 67108864 bytes; if that read fails, Load treats the store
// as damaged.
constexpr uint64_t kMaxStoreBytes = 64u << 20;

// The name keeps the caller's spelling, while lookups use the folded map key. The data is kept as
// raw bytes whatever the type.
struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::wstring name;
    // The map's order by folded name also fixes the order in which subkeys are enumerated and
    // saved.
    std::map<std::wstring, std::unique_ptr<Key>> children;  // by folded name
    std::map<std::wstring, Value> values;                   // by folded name
};

// Names that fold to the same text share one map entry, which makes lookups ignore case as
// FoldCase defines it.
std::wstring Folded(std::wstring_view s)
{
    std::wstring out(s);
    for (wchar_t& c : out)
        c = FoldCase(c);
    return out;
}

struct RootName {
    HKEY handle;
    const char* name;
};
constexpr RootName kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKCR"}, {HKEY_CURRENT_USER, "HKCU"}, {HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_USERS, "HKU"}};

// What the store file was when this process last read or wrote it. Another
// process (the device tool) or another copy of this layer may rewrite it.
struct FileStamp {
    std::string path;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtimeNs = 0;
    bool exists = false;
    // Any differing field counts as a change. The device and inode reveal a file that was replaced
    // by another of equal size and time.
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampNow()
{
    FileStamp st;
    const auto host = ResolveHostPath(kStorePath);
    // An unresolved path or a failing stat leaves exists false, which Load takes as an empty
    // store.
    if (!host)
        return st;
    st.path = *host;
    struct stat sb;
    if (::stat(host->c_str(), &sb) == 0) {
        st.exists = true;
        st.dev = sb.st_dev;
        st.ino = sb.st_ino;
        st.size = static_cast<uint64_t>(sb.st_size);
        st.mtimeNs = int64_t(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    }
    return st;
}

struct Store {
    // Must be held for any use of the other members, including the trees reached through roots.
    std::mutex mutex;
    bool loaded = false;
    FileStamp stamp;
    std::map<HKEY, Key> roots;
    std::map<HKEY, std::vector<std::wstring>> handles;  // open key -> root id + folded path
    // Gains and loses entries together with handles, so each open handle has its root here.
    std::map<HKEY, HKEY> handleRoot;
    // Only counts up, so the number of a closed handle is not handed out again.
    HKEY nextHandle = 1;
    // Set when a read found the store damaged; cleared when the program asks.
    bool damageFound = false;
    std::wstring damageKeptAs;
};

Store& TheStore()
{
    static auto* store = new Store;  // outlives exit: a static destructor may still read the registry
    return *store;
}

bool IsRoot(HKEY key)
{
    for (const RootName& r : kRoots)
        if (r.handle == key)
            return true;
    return false;
}

// Empty parts are dropped, so "\Software\\App\" gives "Software" and "App". A null or empty path
// gives no parts, which Walk takes as the starting key itself.
std::vector<std::wstring> SplitKeyPath(const wchar_t* subKey)
{
    std::vector<std::wstring> parts;
    if (subKey == nullptr)
        return parts;
    std::wstring_view s(subKey);
    size_t i = 0;
    while (i <= s.size()) {
        // Without a further backslash the part runs to the end of the text, and i then passes the
        // size and ends the loop.
        const size_t j = std::min(s.find(L'\\', i), s.size());
        if (j > i)
            parts.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// --- persistence: one line per key and per value, UTF-8, escaped text fields.

// '%' escapes keep tabs and line breaks out of the fields; backslashes stay
// as they are, since they separate key names.
std::string Escape(std::wstring_view text)
{
    std::string out;
    // Works on the UTF-8 bytes. The percent sign is escaped as well, so that Unescape can reverse
    // it: "50%" followed by a tab becomes "50%25%09".
    for (char c : WideToUtf8(text)) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char hex[] = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[(c >> 4) & 15]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::wstring Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it stands. The bytes are
        // gathered first and decoded from UTF-8 together, since one character may span several of
        // them.
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return Utf8ToWide(out);
}

std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    for (;;) {
        const size_t j = line.find('\t', i);
        // There is always at least one field, so f[0] exists for every line. The fields are views
        // into the line and must not outlive its text.
        fields.push_back(line.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos)
            return fields;
        i = j + 1;
    }
}

// True when the data is a whole number of characters and ends in a null one. Other REG_SZ data is
// saved as raw bytes, since an "sz" line always reads back with a terminator.
bool IsWellFormedString(const Value& v)
{
    return v.data.size() % sizeof(wchar_t) == 0 && v.data.size() >= sizeof(wchar_t)
           && std::all_of(v.data.end() - sizeof(wchar_t), v.data.end(), [](BYTE b) { return b == 0; });
}

std::wstring StringOf(const Value& v)
{
    // The division would drop an incomplete last character, so SaveKey checks IsWellFormedString
    // first.
    std::wstring s(v.data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(s.data(), v.data.data(), s.size() * sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0')
        s.pop_back();
    return s;
}

std::vector<BYTE> BytesOf(const std::wstring& s)
{
    // The extra zeroed character is the terminator, which counts as part of the stored size: "ab"
    // takes 3 * sizeof(wchar_t) bytes.
    std::vector<BYTE> data((s.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(data.data(), s.data(), s.size() * sizeof(wchar_t));
    return data;
}

void SaveKey(std::string& out, const std::string& path, const Key& key)
{
    // Written even for a key without values, so that empty keys survive a reload.
    out += "key\t" + path + "\n";
    for (const auto& [folded, v] : key.values) {
        // A REG_DWORD whose size is not 4 falls through to the raw form, which keeps any type and
        // length.
        if (v.type == REG_DWORD && v.data.size() == 4) {
            DWORD d;
            std::memcpy(&d, v.data.data(), 4);
            out += "dword\t" + Escape(v.name) + "\t" + std::to_string(d) + "\n";
        } else if (v.type == REG_SZ && IsWellFormedString(v)) {
            out += "sz\t" + Escape(v.name) + "\t" + Escape(StringOf(v)) + "\n";
        } else {
            static const char hex[] = "0123456789abcdef";
            std::string h;
            for (BYTE b : v.data) {
                h.push_back(hex[b >> 4]);
                h.push_back(hex[b & 15]);
            }
            // Type 3 with the bytes 01 AF is written as the fields raw, 3, the name and 01af.
            out += "raw\t" + std::to_string(v.type) + "\t" + Escape(v.name) + "\t" + h + "\n";
        }
    }
    // Children follow the values because Parse attaches a value to the last key line it met. The
    // path is already escaped, so only the child's own name is escaped here.
    for (const auto& [folded, child] : key.children)
        SaveKey(out, path + "\\" + Escape(child->name), *child);
}

// Writes the complete store, not just the change. The caller must hold the store's lock.
LONG Save(Store& s)
{
    std::string out(kHeader);
    out += "\n";
    for (const RootName& r : kRoots) {
        const auto it = s.roots.find(r.handle);
        if (it != s.roots.end())
            SaveKey(out, r.name, it->second);
    }
    // The folder may not exist yet on the first save.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(L"\\Windows");
    const FileResult result = SafeWriteFile(kStorePath, out);
    // Taken after the write, so that Loaded does not mistake this process's own save for a foreign
    // change.
    s.stamp = StampNow();
    // A failure without an error code becomes ERROR_WRITE_FAULT; a zero would read as
    // ERROR_SUCCESS.
    return result ? ERROR_SUCCESS : static_cast<LONG>(result.error ? result.error : ERROR_WRITE_FAULT);
}

// Indexing creates the root on first use, so a root key always resolves.
Key& RootKey(Store& s, HKEY root) { return s.roots[root]; }

// Follows the parts from a key downwards and returns the last one. Without create it returns
// nullptr at the first missing part; with create it adds each missing level. The flag is only ever
// set to true, so the caller must start it at false.
Key* Walk(Key& from, const std::vector<std::wstring>& parts, bool create, bool* created)
{
    Key* key = &from;
    for (const std::wstring& part : parts) {
        const std::wstring folded = Folded(part);
        auto it = key->children.find(folded);
        if (it == key->children.end()) {
            if (!create)
                return nullptr;
            auto child = std::make_unique<Key>();
            // The spelling used at creation stays; later opens in another case do not alter it.
            child->name = part;
            it = key->children.emplace(folded, std::move(child)).first;
            if (created)
                *created = true;
        }
        key = it->second.get();
    }
    return key;
}

bool ParseDword(std::string_view text, DWORD& value)
{
    // All of the text must be consumed, so "12x" and numbers too large for a DWORD are refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Fills the store from the file's text; false when any of it was not understood
// (a wrong header, an unknown or cut line, no line end at the end, as every save
// writes one). What was understood is kept, except under a wrong header.
bool Parse(Store& s, const std::string& text)
{
    Key* current = nullptr;
    size_t pos = 0;
    bool first = true;
    // Each saved line ends in a line break, so a missing one at the end means the file was cut
    // short.
    bool whole = !text.empty() && text.back() == '\n';
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kHeader)
                return false;  // not ours: start empty rather than misread it
            continue;
        }
        if (line.empty())
            continue;
        const auto f = SplitTabs(line);
        if (f[0] == "key" && f.size() == 2) {
            // "HKCU\Software\App" splits into the root name HKCU and the rest, "Software\App". A
            // line without a backslash names the root itself.
            const size_t slash = f[1].find('\\');
            const std::string_view rootName = f[1].substr(0, slash);
            // Cleared so that values below an unknown root are not added to the key before it;
            // they are counted as not understood instead.
            current = nullptr;
            for (const RootName& r : kRoots)
                if (rootName == r.name) {
                    const std::wstring rest =
                        slash == std::string_view::npos ? std::wstring() : Unescape(f[1].substr(slash + 1));
                    // Creates missing levels on the way, so a key line does not depend on its
                    // parent having come first.
                    current = Walk(RootKey(s, r.handle), SplitKeyPath(rest.c_str()), true, nullptr);
                }
            whole = whole && current != nullptr;
        } else if (current && f[0] == "dword" && f.size() == 3) {
            Value v;
            v.name = Unescape(f[1]);
            v.type = REG_DWORD;
            DWORD d = 0;
            if (!ParseDword(f[2], d)) {
                // Only this line is lost; reading goes on with the next one.
                whole = false;
                continue;
            }
            v.data.resize(4);
            std::memcpy(v.data.data(), &d, 4);
            // If a name occurs twice under one key, the later line wins.
            current->values[Folded(v.name)] = std::move(v);
        } else if (current && f[0] == "sz" && f.size() == 3) {
            Value v;
            v.name = Unescape(f[1]);
            v.type = REG_SZ;
            v.data = BytesOf(Unescape(f[2]));
            // An even count of hex digits is required, because two of them make one byte; an empty
            // field is a value without data.
            current->values[Folded(v.name)] = std::move(v);
        } else if (current && f[0] == "raw" && f.size() == 4 && f[3].size() % 2 == 0 &&
                   std::all_of(f[3].begin(), f[3].end(), [](char c) { return HexDigit(c) >= 0; })) {
            Value v;
            DWORD type = 0;
            if (!ParseDword(f[1], type)) {
                whole = false;
                continue;
            }
            v.type = type;
            v.name = Unescape(f[2]);
            for (size_t i = 0; i + 1 < f[3].size(); i += 2)
                v.data.push_back(static_cast<BYTE>(HexDigit(f[3][i]) * 16 + HexDigit(f[3][i + 1])));
            current->values[Folded(v.name)] = std::move(v);
        } else {
            whole = false;
        }
    }
    return whole;
}

// The next save replaces the store: the damaged one is first copied aside, byte
// for byte, and the program is told.
void KeepDamaged(Store& s)
{
    s.damageFound = true;
    s.damageKeptAs.clear();
    const auto copy = ResolveHostPath(kDamagedCopyPath);
    std::error_code ec;
    // Any earlier copy is overwritten. If copying fails, damageKeptAs stays empty, so the caller
    // learns of the damage but gets no path.
    if (copy && std::filesystem::copy_file(s.stamp.path, *copy, std::filesystem::copy_options::overwrite_existing, ec))
        s.damageKeptAs = kDamagedCopyPath;
}

void Load(Store& s)
{
    // Set even if reading fails below, so an unreadable file is not read again on every call, only
    // once its stamp changes.
    s.loaded = true;
    // Taken before the file is read: if it is rewritten meanwhile, the next stamp differs and
    // leads to another load.
    s.stamp = StampNow();
    s.roots.clear();
    if (!s.stamp.exists)
        return;
    std::string text;
    if (!ReadWholeFile(kStorePath, text, kMaxStoreBytes) || !Parse(s, text))
        KeepDamaged(s);
}

// Needs the store's lock. A reload destroys the whole tree, so Key pointers obtained before this
// call must not be used after it.
Store& Loaded()
{
    Store& s = TheStore();
    if (!s.loaded || !(StampNow() == s.stamp))
        Load(s);
    return s;
}

// The key an open handle or root stands for; nullptr when the handle is not open
// or its key is gone.
Key* KeyOf(Store& s, HKEY handle)
{
    if (IsRoot(handle))
        return &RootKey(s, handle);
    const auto it = s.handles.find(handle);
    if (it == s.handles.end())
        return nullptr;
    // The path is walked again on each call, because a reload may have replaced the nodes or
    // dropped the key.
    return Walk(RootKey(s, s.handleRoot[handle]), it->second, false, nullptr);
}

// Runs f(store, key) under the store's lock for an open handle or a root.
template <typename F>
LONG WithKey(HKEY handle, F f)
{
    Store& s = TheStore();
    // The mutex is not recursive: f may call Save, which expects the lock, but none of the public
    // functions that take it.
    std::lock_guard lock(s.mutex);
    // Must come before KeyOf, as a reload would free the key just found.
    Loaded();
    Key* key = KeyOf(s, handle);
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    return f(s, *key);
}

HKEY NewHandle(Store& s, HKEY parent, const std::vector<std::wstring>& parts)
{
    std::vector<std::wstring> path;
    HKEY root = parent;
    // A handle opened from another handle takes over its root and path: parent "Software" plus
    // part "App" gives "Software", "App". A root as parent contributes no parts.
    if (!IsRoot(parent)) {
        path = s.handles[parent];
        root = s.handleRoot[parent];
    }
    path.insert(path.end(), parts.begin(), parts.end());
    const HKEY h = s.nextHandle++;
    s.handles[h] = std::move(path);
    s.handleRoot[h] = root;
    return h;
}

} // namespace

LONG RegCreateKeyExW(HKEY key, const wchar_t* subKey, DWORD, const wchar_t*, DWORD, DWORD, const void*, HKEY* result,
                     DWORD* disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](Store& s, Key& parent) -> LONG {
        const auto parts = SplitKeyPath(subKey);
        bool created = false;
        Walk(parent, parts, true, &created);
        // One save covers all levels added by the walk, and opening an existing key leaves the
        // file alone. If saving fails, no handle is made and result is not written.
        if (created) {
            if (const LONG err = Save(s); err != ERROR_SUCCESS)
                return err;
        }
        *result = NewHandle(s, key, parts);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegOpenKeyExW(HKEY key, const wchar_t* subKey, DWORD, DWORD, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](Store& s, Key& parent) -> LONG {
        const auto parts = SplitKeyPath(subKey);
        // A null or empty subKey finds the parent itself, which yields a second, independent
        // handle to the same key.
        if (Walk(parent, parts, false, nullptr) == nullptr)
            return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(s, key, parts);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExW(HKEY key, const wchar_t* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (data != nullptr && dataSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](Store&, Key& k) -> LONG {
        // A null name and an empty one both mean the key's unnamed value.
        const auto it = k.values.find(Folded(valueName ? valueName : L""));
        if (it == k.values.end())
            return ERROR_FILE_NOT_FOUND;
        const Value& v = it->second;
        // Filled in before the size check, so the caller learns the type even when the buffer is
        // too small.
        if (type)
            *type = v.type;
        const auto needed = static_cast<DWORD>(v.data.size());
        // With no buffer only the size is reported, as success. A 4-byte buffer for a 10-byte
        // value gets ERROR_MORE_DATA, a size of 10 and no data.
        if (data != nullptr) {
            if (*dataSize < needed) {
                *dataSize = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, v.data.data(), v.data.size());
        }
        if (dataSize)
            *dataSize = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExW(HKEY key, const wchar_t* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data is allowed only with size 0, and a value may hold at most 1048576 bytes.
    if ((data == nullptr && dataSize != 0) || (type == REG_DWORD && dataSize != 4) || dataSize > (1u << 20))
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](Store& s, Key& k) -> LONG {
        Value v;
        v.name = valueName ? valueName : L"";
        v.type = type;
        if (dataSize)
            v.data.assign(data, data + dataSize);
        // Replaces an existing value completely, including its type and the spelling of its name.
        k.values[Folded(v.name)] = std::move(v);
        return Save(s);
    });
}

LONG RegDeleteValueW(HKEY key, const wchar_t* valueName)
{
    return WithKey(key, [&](Store& s, Key& k) -> LONG {
        // A missing value is reported without rewriting the file.
        if (k.values.erase(Folded(valueName ? valueName : L"")) == 0)
            return ERROR_FILE_NOT_FOUND;
        return Save(s);
    });
}

LONG RegQueryInfoKeyW(HKEY key, wchar_t* keyClass, DWORD* classChars, DWORD*, DWORD* subKeys, DWORD* maxSubKeyChars,
                      DWORD* maxClassChars, DWORD* values, DWORD* maxValueNameChars, DWORD* maxValueBytes,
                      DWORD* securityBytes, FILETIME* lastWrite)
{
    return WithKey(key, [&](Store&, Key& k) -> LONG {
        // Name lengths are counted in characters without the terminator, data in bytes, so a name
        // buffer needs one character more. All stay 0 for an empty key.
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& [folded, child] : k.children)
            longestKey = std::max(longestKey, static_cast<DWORD>(child->name.size()));
        for (const auto& [folded, v] : k.values) {
            longestName = std::max(longestName, static_cast<DWORD>(v.name.size()));
            longestData = std::max(longestData, static_cast<DWORD>(v.data.size()));
        }
        // Keys have no class, security data or write time here.
        if (keyClass && classChars && *classChars > 0)
            keyClass[0] = L'\0';
        // Comes after the class buffer was handled, because that test needs the incoming value of
        // classChars.
        for (DWORD* zero : {classChars, maxClassChars, securityBytes})
            if (zero)
                *zero = 0;
        if (subKeys)
            *subKeys = static_cast<DWORD>(k.children.size());
        if (maxSubKeyChars)
            *maxSubKeyChars = longestKey;
        if (values)
            *values = static_cast<DWORD>(k.values.size());
        if (maxValueNameChars)
            *maxValueNameChars = longestName;
        if (maxValueBytes)
            *maxValueBytes = longestData;
        if (lastWrite)
            *lastWrite = FILETIME{};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* nameChars, DWORD*, wchar_t* keyClass,
                   DWORD* classChars, FILETIME* lastWrite)
{
    if (name == nullptr || nameChars == nullptr)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](Store&, Key& k) -> LONG {
        // The index is a position in folded-name order, so adding or removing a subkey between
        // calls shifts the ones behind it.
        if (index >= k.children.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = k.children.begin();
        std::advance(it, index);
        const std::wstring& childName = it->second->name;
        // The size reported on failure includes the terminator, the one on success does not: for
        // "App" a buffer of 3 fails and reports 4, a buffer of 4 succeeds and reports 3.
        if (*nameChars < childName.size() + 1) {
            *nameChars = static_cast<DWORD>(childName.size() + 1);
            return ERROR_MORE_DATA;
        }
        std::wmemcpy(name, childName.c_str(), childName.size() + 1);
        *nameChars = static_cast<DWORD>(childName.size());
        if (keyClass && classChars && *classChars > 0)
            keyClass[0] = L'\0';
        if (classChars)
            *classChars = 0;
        if (lastWrite)
            *lastWrite = FILETIME{};
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    // Roots are never entered in handles, so closing one changes nothing and it stays usable.
    if (IsRoot(key))
        return ERROR_SUCCESS;
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Works without loading the store, so a handle can be closed even when its key is gone.
    // Closing it twice gives ERROR_INVALID_HANDLE.
    if (s.handles.erase(key) == 0)
        return ERROR_INVALID_HANDLE;
    s.handleRoot.erase(key);
    return ERROR_SUCCESS;
}

bool TakeRegistryDamage(std::wstring& keptAs)
{
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Loads first, so that damage is found even if no other registry call has read the file yet.
    Loaded();
    const bool found = s.damageFound;
    keptAs = found ? s.damageKeptAs : std::wstring();
    // Clearing both fields makes each damage reported once, until a later load finds some again.
    s.damageFound = false;
    s.damageKeptAs.clear();
    return found;
}

void RegistryReloadForTest()
{
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Forces the next call to read the file even if its stamp is unchanged. Handles opened before
    // become invalid, and nextHandle keeps counting, so their numbers do not come to mean new
    // keys.
    s.loaded = false;
    s.roots.clear();
    s.damageFound = false;
    s.damageKeptAs.clear();
    s.handles.clear();
    s.handleRoot.clear();
}
