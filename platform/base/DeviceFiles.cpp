/*
 * Offers the Windows file and folder calls on a Linux host. Each call resolves its device path to
 * a host path, does the work there and turns errno into a Windows error code. StatHost is the
 * common source of sizes, times and attributes for queries and listings. Creation times can be
 * overridden in a map keyed by host path, guarded by a mutex, so deleting and moving a file must
 * keep that map in step with the disk.
 */
#include "platform/base/DeviceFs.h"
#include "platform/base/FileStamp.h"

#include "platform/base/DeviceFsInternal.h"
#include "platform/base/IoFaults.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

std::mutex g_creationMutex;
// Never freed: a thread may still write a file while the program ends.
std::map<std::string, int64_t>& g_creationOverrides = *new std::map<std::string, int64_t>;

// Returns a copy of the time, so the caller holds nothing of the map once the lock is released.
std::optional<int64_t> CreationOverride(const std::string& host)
{
    std::lock_guard lock(g_creationMutex);
    const auto it = g_creationOverrides.find(host);
    if (it == g_creationOverrides.end())
        return std::nullopt;
    return it->second;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL FailErrno(int err, bool creating)
{
    // A missing parent folder is "path not found" on the device.
    if (err == ENOENT && creating)
        return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(Win32ErrorFromErrno(err));
}

bool IsDirectory(const std::string& host)
{
    struct stat st {};
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace devicefs {

// On failure errno is still that of statx, and callers translate it.
std::optional<HostStat> StatHost(const std::string& hostPath)
{
    struct statx stx {};
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return std::nullopt;
    HostStat st;
    st.isDirectory = S_ISDIR(stx.stx_mode);
    // Read-only means that nobody has a write bit: 0444 is, 0644 is not. Whether this process may
    // write is not asked.
    st.readOnly = (stx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    st.size = stx.stx_size;
    st.writeTime = stx.stx_mtime.tv_sec;
    st.accessTime = stx.stx_atime.tv_sec;
    // An override wins, then the file system's birth time; where the mask says it gave none, the
    // write time stands in.
    if (const auto forced = CreationOverride(hostPath))
        st.creationTime = *forced;
    else if (stx.stx_mask & STATX_BTIME)
        st.creationTime = stx.stx_btime.tv_sec;
    else
        st.creationTime = st.writeTime;
    return st;
}

DWORD AttributesOf(const HostStat& st)
{
    DWORD attributes = st.isDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (st.readOnly)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// A FILETIME counts 100 ns steps from 1601, and 11644473600 is the number of seconds from then to
// 1970. Unix time 0 gives 116444736000000000, split into high 0x019DB1DE and low 0xD53E8000.
FILETIME ToFileTime(int64_t unixSeconds)
{
    const uint64_t ticks = static_cast<uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

// Without this, a new file made under the same path would take over the old one's creation time.
void ForgetCreationTime(const std::string& hostPath)
{
    std::lock_guard lock(g_creationMutex);
    g_creationOverrides.erase(hostPath);
}

// The target's entry goes even when the source has none, or the moved file would show the time of
// an earlier file of that name.
void MoveCreationTime(const std::string& from, const std::string& to)
{
    std::lock_guard lock(g_creationMutex);
    g_creationOverrides.erase(to);
    const auto it = g_creationOverrides.find(from);
    if (it != g_creationOverrides.end()) {
        const int64_t t = it->second;
        g_creationOverrides.erase(it);
        g_creationOverrides[to] = t;
    }
}

}  // namespace devicefs

using namespace devicefs;

DWORD GetFileAttributesW(std::wstring_view devicePath)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return INVALID_FILE_ATTRIBUTES;
    const auto st = StatHost(*host);
    if (!st) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(*st);
}

// Only the read-only attribute has an effect. Setting it clears all three write bits, clearing it
// gives back just the owner's, so 0664 becomes 0444 and then 0644.
BOOL SetFileAttributesW(std::wstring_view devicePath, DWORD attributes)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return FALSE;
    struct stat st {};
    if (stat(host->c_str(), &st) != 0)
        return FailErrno(errno, false);
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(host->c_str(), mode) != 0)
        return FailErrno(errno, false);
    return TRUE;
}

BOOL GetFileAttributesExW(std::wstring_view devicePath, GET_FILEEX_INFO_LEVELS level, WIN32_FILE_ATTRIBUTE_DATA* out)
{
    if (level != GetFileExInfoStandard || out == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto host = Resolve(devicePath);
    if (!host)
        return FALSE;
    const auto st = StatHost(*host);
    if (!st)
        return FailErrno(errno, false);
    out->dwFileAttributes = AttributesOf(*st);
    out->ftCreationTime = ToFileTime(st->creationTime);
    out->ftLastAccessTime = ToFileTime(st->accessTime);
    out->ftLastWriteTime = ToFileTime(st->writeTime);
    // The size is handed out in two halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    const uint64_t size = st->isDirectory ? 0 : st->size;
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL CreateDirectoryW(std::wstring_view devicePath, const void*)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return FALSE;
    // A file of that name counts as existing too, not only a folder.
    if (access(host->c_str(), F_OK) == 0)
        return Fail(ERROR_ALREADY_EXISTS);
    if (io::MakeFolder(host->c_str()) != 0)
        return FailErrno(errno, true);
    return TRUE;
}

BOOL DeleteFileW(std::wstring_view devicePath)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return FALSE;
    // Folders are turned away here with the code Windows gives; RemoveDirectoryW is the call for
    // them.
    if (IsDirectory(*host))
        return Fail(ERROR_ACCESS_DENIED);
    if (io::Unlink(host->c_str()) != 0)
        return FailErrno(errno, false);
    ForgetCreationTime(*host);
    // What was read of it is gone with it: a file made there later is a new one.
    ForgetFileRead(devicePath);
    return TRUE;
}

// Fails when the target exists, except when source and target resolve to the same file, which is a
// change of case.
BOOL MoveFileW(std::wstring_view from, std::wstring_view to)
{
    const auto source = Resolve(from);
    if (!source)
        return FALSE;
    auto target = Resolve(to);
    if (!target)
        return FALSE;
    // A missing source is reported as a missing file; ENOENT from the rename below is taken as a
    // missing target folder instead.
    if (access(source->c_str(), F_OK) != 0)
        return FailErrno(errno, false);
    if (*target == *source) {
        // Only the case changes: the target resolved to the source itself.
        const size_t slash = source->rfind('/');
        // Keeps the source's folder and takes the last name as the caller wrote it: "dir/a.txt"
        // moved to "A.TXT" gives "dir/A.TXT". If nothing differs, there is nothing to do.
        target = source->substr(0, slash + 1) + WideToUtf8(DeviceFileName(to));
        if (*target == *source)
            return TRUE;
    } else if (access(target->c_str(), F_OK) == 0) {
        // A POSIX rename would silently replace the existing file.
        return Fail(ERROR_ALREADY_EXISTS);
    }
    if (io::Rename(source->c_str(), target->c_str()) != 0)
        return FailErrno(errno, true);
    // Only after the rename has succeeded, so a failed move leaves the creation time and the read
    // records with the old name.
    MoveCreationTime(*source, *target);
    ForgetFileRead(from);
    ForgetFileRead(to);
    return TRUE;
}

BOOL RemoveDirectoryW(std::wstring_view devicePath)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return FALSE;
    // The root of the device can't be removed, however its path was written.
    if (NormalizeDevicePath(devicePath) == L"\\")
        return Fail(ERROR_ACCESS_DENIED);
    if (io::RemoveFolder(host->c_str()) != 0)
        return FailErrno(errno, false);
    return TRUE;
}

// Compares without regard to case; "*.*" also takes names without a dot. On a mismatch, the last
// star takes one more character and matching resumes behind it. For "a1b2" against "a*2", the star
// first takes nothing, then "1", then "1b", and the 2 fits. Going back to the last star is enough,
// because an earlier one could gain nothing by taking more.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern)
{
    if (pattern == L"*.*" || pattern == L"*")
        return true;
    size_t n = 0, p = 0;
    size_t starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing at all, so "ab" fits "ab*".
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// An empty result needs the last error to be understood: ERROR_NO_MORE_FILES when the folder was
// read but nothing matched, another code when it could not be opened.
std::vector<FileEntry> FindFiles(std::wstring_view deviceFolder, std::wstring_view pattern)
{
    std::vector<FileEntry> entries;
    const auto host = Resolve(deviceFolder);
    if (!host)
        return entries;
    DIR* dir = opendir(host->c_str());
    if (!dir) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return entries;
    }
    std::wstring wide;
    while (dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        // Files carrying the temporary marker are kept out of listings.
        if (name == "." || name == ".." || name.find(kTemporaryMarker) != std::string_view::npos)
            continue;
        // A name that isn't valid UTF-8 is skipped, since it has no faithful wide form.
        if (!Utf8ToWideStrict(name, wide) || !MatchesWildcard(wide, pattern))
            continue;
        const auto st = StatHost(*host + "/" + std::string(name));
        if (!st)
            continue;  // removed while listing
        FileEntry entry;
        entry.name = wide;
        entry.attributes = AttributesOf(*st);
        entry.size = st->isDirectory ? 0 : st->size;
        entry.creationTime = st->creationTime;
        entry.writeTime = st->writeTime;
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir gives no fixed order. Names equal but for case are ordered by exact comparison, so
    // the result does not vary from call to call.
    std::sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        const int c = CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    SetLastError(entries.empty() ? ERROR_NO_MORE_FILES : ERROR_SUCCESS);
    return entries;
}

std::optional<FileEntry> GetFileEntry(std::wstring_view devicePath)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return std::nullopt;
    const auto st = StatHost(*host);
    if (!st) {
        SetLastError(Win32ErrorFromErrno(errno));
        return std::nullopt;
    }
    FileEntry entry;
    const size_t slash = host->rfind('/');
    // The name comes from the resolved host path, so its case may differ from what the caller
    // passed.
    entry.name = Utf8ToWide(host->substr(slash + 1));
    entry.attributes = AttributesOf(*st);
    entry.size = st->isDirectory ? 0 : st->size;
    entry.creationTime = st->creationTime;
    entry.writeTime = st->writeTime;
    return entry;
}

// Linux has no call to set a birth time, so the value is only remembered here, under the resolved
// path that StatHost looks up. It lasts until the file is deleted through DeleteFileW, or the
// program ends, and follows a MoveFileW.
void SetCreationTimeForTest(std::wstring_view devicePath, int64_t unixSeconds)
{
    const auto host = Resolve(devicePath);
    if (!host)
        return;
    std::lock_guard lock(g_creationMutex);
    g_creationOverrides[*host] = unixSeconds;
}
