/*
 * Maps device paths to host paths. A path is cut into components, with separators, "." and ".."
 * settled on the way; it is tried as spelled first, and on a miss walked down folder by folder,
 * looking up each unmatched name without regard to case. Threads share two states, each behind its
 * own mutex: the chosen root and the cached folder indexes. The root is picked on first use unless
 * SetDeviceRoot came earlier, and it is stored before the standard folders are made, because those
 * are named by device paths.
 */
#include "platform/base/DeviceFs.h"

#include "platform/base/DeviceFsInternal.h"
#include "platform/base/Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::wstring_view kProgramFolder = L"\\Program Files\\Pelagor";
constexpr std::wstring_view kModuleName = L"Pelagor.exe";

// The root and the folder indexes are never freed: threads of the device library
// (and an application's own threads) may still map paths while the program ends.
struct RootState {
    std::mutex mutex;
    std::string root;  // empty until chosen
};
RootState& Root()
{
    static auto* const r = new RootState;
    return *r;
}

// Each '/' ends one prefix to create: "/a/b" makes "/a", then "/a/b" once find returns npos.
// Prefixes that exist already are passed over.
bool MakeHostFolders(const std::string& path)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            SetLastError(Win32ErrorFromErrno(errno));
            return false;
        }
    }
    // mkdir reports EEXIST for a plain file too, so this check is what proves the path is a
    // folder.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::string DefaultRoot()
{
    // The same variable tells the device library (a separate copy of this layer) where the device is.
    const char* env = std::getenv("PELAGOR_DEVICE_ROOT");
    // Only an absolute value counts, here and for XDG_DATA_HOME; a relative one is ignored as if
    // unset.
    if (env && *env == '/')
        return env;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/Pelagor/device";
}

// Creates the device's standard folders below a fresh root.
bool CreateStandardFolders()
{
    // Parents come before children: CreateDirectoryW fails for the program folder while "\Program
    // Files" is missing.
    for (std::wstring_view folder : {std::wstring_view(L"\\Application Data"), std::wstring_view(L"\\Program Files"),
                                     kProgramFolder}) {
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder))
            return false;
    }
    return true;
}

// Returns the root, choosing the default on first use. The result is empty when the root folder
// could not be made, so callers must test for that.
std::string EnsureRoot()
{
    RootState& r = Root();
    {
        // This lock has to end before SetDeviceRoot runs, which takes the same non-recursive
        // mutex.
        std::lock_guard lock(r.mutex);
        if (!r.root.empty())
            return r.root;
    }
    SetDeviceRoot(DefaultRoot());
    std::lock_guard lock(r.mutex);
    return r.root;
}

// Runs of separators count as one. ".." removes the component before it and does nothing at the
// root: "a\..\..\b" pushes "a", pops it, ignores the second ".." and yields just "b".
std::vector<std::wstring> SplitComponents(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && (path[i] == L'\\' || path[i] == L'/'))
            ++i;
        size_t j = i;
        while (j < path.size() && path[j] != L'\\' && path[j] != L'/')
            ++j;
        if (j > i) {
            std::wstring part(path.substr(i, j - i));
            if (part == L"..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (part != L".") {
                parts.push_back(std::move(part));
            }
        }
        i = j;
    }
    return parts;
}

// Separators need no test, as SplitComponents has removed them. An embedded null must be refused
// because it would cut the host path short at c_str().
bool ValidComponent(std::wstring_view c)
{
    for (wchar_t ch : c)
        if (ch == 0 || ch == L'*' || ch == L'?' || ch == L'<' || ch == L'>' || ch == L'|' || ch == L'"' || ch == L':')
            return false;
    return true;
}

// lstat does not follow links, so a symbolic link with a missing target still counts as an
// existing name.
bool Exists(const std::string& host)
{
    struct stat st {};
    return lstat(host.c_str(), &st) == 0;
}

// Index keys and the names looked up must both pass through this fold, or equal names would not
// meet.
std::wstring FoldedName(std::wstring_view name)
{
    std::wstring folded(name);
    for (wchar_t& c : folded)
        c = FoldCase(c);
    return folded;
}

// Folded name -> host name for the entries of one host folder.
struct FolderIndex {
    // Device, inode and modification time together tell whether the names still describe the
    // folder; a different folder put at the same path differs in inode.
    dev_t device = 0;
    ino_t inode = 0;
    timespec mtime{};
    std::unordered_map<std::wstring, std::string> names;
};

struct Indexes {
    std::mutex mutex;
    // Keyed by host folder path; read and changed only with the mutex held.
    std::unordered_map<std::string, FolderIndex> byFolder;
};
Indexes& TheIndexes()
{
    static auto* const i = new Indexes;
    return *i;
}
constexpr size_t kMaxIndexes = 256;

FolderIndex ScanFolder(const std::string& hostFolder)
{
    FolderIndex index;
    DIR* dir = opendir(hostFolder.c_str());
    // A folder that cannot be opened gives the same result as one without entries.
    if (!dir)
        return index;
    std::wstring wide;
    while (dirent* e = readdir(dir)) {
        if (!Utf8ToWideStrict(e->d_name, wide))
            continue;
        // Several names may differ only in case: take the same one every time.
        auto [it, inserted] = index.names.try_emplace(FoldedName(wide), e->d_name);
        // readdir promises no order, so the smallest name in byte order stays: of "a.txt" and
        // "A.txt" that is "A.txt" ('A' is 65, 'a' is 97).
        if (!inserted && it->second > e->d_name)
            it->second = e->d_name;
    }
    closedir(dir);
    return index;
}

// Name of an entry of the host folder equal to name without regard to case, or
// empty. Names that miss the exact spelling (tile checks on every render) would
// each cost a folder scan, so folder indexes are kept while the folder is
// unchanged. A folder changed within the last two seconds is not cached: a
// second change in the same timestamp tick would go unseen.
std::string FindNoCase(const std::string& hostFolder, std::wstring_view name)
{
    struct stat st {};
    if (stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::wstring key = FoldedName(name);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: a folder changed at 100 is unsettled at 102 and settled from
    // 103. A modification time in the future also counts as unsettled.
    const bool settled = now.tv_sec - st.st_mtim.tv_sec > 2;
    Indexes& indexes = TheIndexes();
    if (settled) {
        std::lock_guard lock(indexes.mutex);
        const auto it = indexes.byFolder.find(hostFolder);
        if (it != indexes.byFolder.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino
            && it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
            const auto hit = it->second.names.find(key);
            // A miss in a current index is a full answer as well, and costs no scan.
            return hit == it->second.names.end() ? std::string() : hit->second;
        }
    }
    // The scan runs without the lock, so a slow folder does not hold up other lookups; two threads
    // may scan the same folder, and the later result is kept.
    FolderIndex index = ScanFolder(hostFolder);
    const auto hit = index.names.find(key);
    std::string found = hit == index.names.end() ? std::string() : hit->second;
    if (settled) {
        // These values were taken before the scan. If the folder changes during it, the next
        // lookup sees another time and scans again.
        index.device = st.st_dev;
        index.inode = st.st_ino;
        index.mtime = st.st_mtim;
        std::lock_guard lock(indexes.mutex);
        // At 256 folders the whole map is dropped, which bounds its memory; later lookups fill it
        // again.
        if (indexes.byFolder.size() >= kMaxIndexes)
            indexes.byFolder.clear();
        indexes.byFolder[hostFolder] = std::move(index);
    }
    return found;
}

} // namespace

bool SetDeviceRoot(const std::string& hostPath)
{
    std::string root = hostPath;
    // A lone "/" is kept, so the string becomes empty only if it was passed empty.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A relative path is fixed to the current folder now, so a later chdir does not move the root.
    if (root[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            root = std::string(cwd) + "/" + root;
    }
    if (!MakeHostFolders(root))
        return false;
    {
        RootState& r = Root();
        std::lock_guard lock(r.mutex);
        r.root = root;
    }
    // The root stays chosen even if this step fails and false is returned.
    return CreateStandardFolders();
}

std::string DeviceRoot() { return EnsureRoot(); }

std::wstring ProgramFolder() { return std::wstring(kProgramFolder); }

std::wstring ModulePath() { return std::wstring(kProgramFolder) + L"\\" + std::wstring(kModuleName); }

std::wstring NormalizeDevicePath(std::wstring_view devicePath)
{
    std::wstring out;
    for (const std::wstring& part : SplitComponents(devicePath))
        out += L"\\" + part;
    // The device root has no components, so it is written as a single backslash.
    return out.empty() ? L"\\" : out;
}

bool IsDeviceName(std::wstring_view devicePath)
{
    // Trailing separators are dropped first, so "COM5:\" is recognised like "COM5:".
    while (!devicePath.empty() && (devicePath.back() == L'\\' || devicePath.back() == L'/'))
        devicePath.remove_suffix(1);
    return !devicePath.empty() && devicePath.back() == L':';
}

std::wstring DeviceParent(std::wstring_view devicePath)
{
    const std::wstring normal = NormalizeDevicePath(devicePath);
    const size_t slash = normal.rfind(L'\\');
    // A normalized path starts with a backslash, so rfind finds one; at index 0 the parent is the
    // root, which is also its own parent.
    return slash == 0 ? L"\\" : normal.substr(0, slash);
}

std::wstring DeviceFileName(std::wstring_view devicePath)
{
    const std::wstring normal = NormalizeDevicePath(devicePath);
    // For the root nothing follows the backslash, and the name is empty.
    return normal.substr(normal.rfind(L'\\') + 1);
}

std::optional<std::string> ResolveHostPath(std::wstring_view devicePath)
{
    if (IsDeviceName(devicePath)) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    const std::vector<std::wstring> parts = SplitComponents(devicePath);
    std::string host = EnsureRoot();
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::vector<std::string> utf8;
    utf8.reserve(parts.size());
    std::string exact = host;
    for (const std::wstring& part : parts) {
        if (!ValidComponent(part)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        utf8.push_back(WideToUtf8(part));
        exact += "/" + utf8.back();
    }
    // The common case: the caller spelled the path as it is stored.
    if (Exists(exact))
        return exact;
    bool parentExists = true;
    // With "Data" stored, "\data\New\x.txt" resolves "data" to "Data", finds no "New" and keeps
    // it, then appends "x.txt" unchecked, since nothing can exist below a missing folder. A
    // missing name is not an error here, so paths about to be created resolve too.
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string candidate = host + "/" + utf8[i];
        if (parentExists && !Exists(candidate)) {
            const std::string match = FindNoCase(host, parts[i]);
            if (match.empty())
                parentExists = false;
            else
                candidate = host + "/" + match;
        }
        host = std::move(candidate);
    }
    return host;
}

namespace devicefs {

std::optional<std::string> Resolve(std::wstring_view devicePath) { return ResolveHostPath(devicePath); }

}  // namespace devicefs
