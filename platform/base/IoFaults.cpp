/*
 * Passes file calls on to the system, after checking them against faults a test has set and
 * against read-only permission bits. IoFaultInjector writes its settings into one process-wide
 * FaultState, which the io functions for writing, syncing, renaming and opening consult. An atomic
 * flag lets them skip the lock while no injector lives; once it is set, they check again under the
 * mutex. The read-only checks do not depend on the injector. Failures come back as -1 with errno
 * set, like those of the system calls.
 */
#include "platform/base/IoFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Everything here is read and written under the mutex. An error of 0 turns off the fsync, rename
// and open faults; failAtByte is off at UINT64_MAX and failWriteCall at 0.
struct FaultState {
    std::mutex mutex;
    bool armed = false;
    std::string pathFilter;
    std::string spared;
    uint64_t failAtByte = UINT64_MAX;
    int byteErr = 0;
    uint64_t failWriteCall = 0;
    int writeCallErr = 0;
    int fsyncErr = 0;
    int folderFsyncErr = 0;
    std::function<void()> onFailedWrite;
    int renameErr = 0;
    int openErr = 0;
    uint64_t bytesWritten = 0;
    uint64_t writeCalls = 0;
};

FaultState& State()
{
    static FaultState state;
    return state;
}

// Quick unlocked check: the normal program never arms the seam.
std::atomic<bool> g_armed{false};

// Asks /proc for the path behind a descriptor. readlink adds no terminator, so its length bounds
// the string; a failure gives an empty path, which matches no non-empty filter.
std::string FdPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Both tests look for plain substrings. With the filter "/data/" and "log" spared, "/data/a.cfg"
// is hit and "/data/a.log" is not.
bool Applies(const FaultState& s, const std::string& path)
{
    return (s.pathFilter.empty() || path.find(s.pathFilter) != std::string::npos) &&
           (s.spared.empty() || path.find(s.spared) == std::string::npos);
}

// The descriptor's path, when a filter needs it.
std::string FilteredPath(const FaultState& s, int fd)
{
    return s.pathFilter.empty() && s.spared.empty() ? std::string() : FdPath(fd);
}

// Looks at the mode bits because access() would grant root everything: 0444 is read-only, 0644 is
// not. A path that cannot be examined gives false, leaving the real call to report its own error.
bool ReadOnly(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder's entries change (create, delete, rename in it).
bool FolderReadOnly(const char* path) { return ReadOnly(FolderOf(path)); }

int Denied()
{
    errno = EACCES;
    return -1;
}

} // namespace

namespace io {

ssize_t Write(int fd, const void* data, size_t size)
{
    // Pairs with the release store in the injector's constructor, so a thread that sees the flag
    // also sees the settings reset there.
    if (!g_armed.load(std::memory_order_acquire))
        return ::write(fd, data, size);
    FaultState& s = State();
    std::unique_lock lock(s.mutex);
    // Tested again under the lock, since the injector may have been destroyed after the flag was
    // read.
    if (!s.armed || !Applies(s, FilteredPath(s, fd))) {
        lock.unlock();
        return ::write(fd, data, size);
    }
    // Counts each call that passes the filters, including those about to fail.
    ++s.writeCalls;
    // The equality makes this fault strike once: with n = 3 the third call fails and the fourth
    // goes through.
    if (s.failWriteCall != 0 && s.writeCalls == s.failWriteCall) {
        errno = s.writeCallErr;
        return -1;
    }
    // With failAtByte 10, 8 bytes written and a size of 5, two bytes land and the call fails; the
    // next write then stores nothing and fails too. A write ending exactly at the limit passes.
    // The min keeps the subtraction from wrapping when the count is already past the limit.
    if (s.failAtByte != UINT64_MAX && s.bytesWritten + size > s.failAtByte) {
        // The disk fills up in the middle of this write: what fits lands, then it fails.
        const size_t fits = static_cast<size_t>(s.failAtByte - std::min(s.failAtByte, s.bytesWritten));
        size_t done = 0;
        // The system may store less than asked, so it is repeated until the part that fits is down
        // or an error stops it.
        while (done < fits) {
            const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, fits - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        s.bytesWritten += done;
        // Runs with the mutex held, so the action must not call io::Write or the injector's
        // methods, which lock it again. errno is set afterwards so that the action cannot change
        // what the caller sees.
        if (s.onFailedWrite)
            s.onFailedWrite();
        errno = s.byteErr;
        return -1;
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0)
        s.bytesWritten += static_cast<uint64_t>(n);
    return n;
}

// The general fault is tested first and covers folders as well; the folder fault then needs fstat
// to tell that the descriptor is a directory.
int Fsync(int fd)
{
    if (g_armed.load(std::memory_order_acquire)) {
        FaultState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.armed && s.fsyncErr != 0 && Applies(s, FilteredPath(s, fd))) {
            errno = s.fsyncErr;
            return -1;
        }
        struct stat st {};
        if (s.armed && s.folderFsyncErr != 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = s.folderFsyncErr;
            return -1;
        }
    }
    return ::fsync(fd);
}

int Rename(const char* from, const char* to)
{
    if (g_armed.load(std::memory_order_acquire)) {
        FaultState& s = State();
        std::lock_guard lock(s.mutex);
        // One matching end is enough, so a filter may name either the old or the new path.
        if (s.armed && s.renameErr != 0 && (Applies(s, from) || Applies(s, to))) {
            errno = s.renameErr;
            return -1;
        }
    }
    // A rename changes the entries of both folders, so both must be writable.
    if (FolderReadOnly(from) || FolderReadOnly(to))
        return Denied();
    return ::rename(from, to);
}

int Unlink(const char* path)
{
    // POSIX asks only the folder's permission to delete; here the file's own read-only state
    // refuses it as well.
    if (FolderReadOnly(path) || ReadOnly(path))
        return Denied();
    return ::unlink(path);
}

int MakeFolder(const char* path)
{
    if (FolderReadOnly(path))
        return Denied();
    return ::mkdir(path, 0777);
}

int RemoveFolder(const char* path)
{
    if (FolderReadOnly(path))
        return Denied();
    return ::rmdir(path);
}

int OpenForWrite(const char* path, int flags, mode_t mode)
{
    if (g_armed.load(std::memory_order_acquire)) {
        FaultState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.armed && s.openErr != 0 && Applies(s, path)) {
            errno = s.openErr;
            return -1;
        }
    }
    struct stat st {};
    // O_TRUNC empties the file even when it is opened for reading, so it counts as writing.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
    // An existing file is judged by its own bits, a missing one by its folder and only if it would
    // be created. A missing file without O_CREAT goes on to open, which reports it.
    if (stat(path, &st) == 0 ? writes && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
                             : (flags & O_CREAT) && FolderReadOnly(path))
        return Denied();
    // O_CLOEXEC keeps the descriptor from leaking into programs started later.
    return ::open(path, flags | O_CLOEXEC, mode);
}

} // namespace io

// The state outlives each injector, so triggers and counters of an earlier one are cleared here.
// The flag is raised last, once the settings are in place.
IoFaultInjector::IoFaultInjector()
{
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    s.armed = true;
    s.pathFilter.clear();
    s.spared.clear();
    s.failAtByte = UINT64_MAX;
    s.failWriteCall = 0;
    s.fsyncErr = s.folderFsyncErr = s.renameErr = s.openErr = 0;
    s.onFailedWrite = nullptr;
    s.bytesWritten = s.writeCalls = 0;
    g_armed.store(true, std::memory_order_release);
}

IoFaultInjector::~IoFaultInjector()
{
    FaultState& s = State();
    std::lock_guard lock(s.mutex);
    s.armed = false;
    // The action may hold references to the test's locals, so it is dropped with the injector.
    s.onFailedWrite = nullptr;
    g_armed.store(false, std::memory_order_release);
}

// n counts from the injector's construction, not from this call: with 100 bytes already written, n
// = 50 makes the next matching write fail.
void IoFaultInjector::FailAtByte(uint64_t n, int err)
{
    std::lock_guard lock(State().mutex);
    State().failAtByte = n;
    State().byteErr = err;
}

// n also counts from construction, so a number already passed does not strike.
void IoFaultInjector::FailWriteCall(uint64_t n, int err)
{
    std::lock_guard lock(State().mutex);
    State().failWriteCall = n;
    State().writeCallErr = err;
}

void IoFaultInjector::FailFsync(int err)
{
    std::lock_guard lock(State().mutex);
    State().fsyncErr = err;
}

void IoFaultInjector::FailFolderFsync(int err)
{
    std::lock_guard lock(State().mutex);
    State().folderFsyncErr = err;
}

// Runs for FailAtByte failures only; a call failed by FailWriteCall returns before reaching it.
void IoFaultInjector::OnFailedWrite(std::function<void()> action)
{
    std::lock_guard lock(State().mutex);
    State().onFailedWrite = std::move(action);
}

void IoFaultInjector::FailRename(int err)
{
    std::lock_guard lock(State().mutex);
    State().renameErr = err;
}

void IoFaultInjector::FailOpenForWrite(int err)
{
    std::lock_guard lock(State().mutex);
    State().openErr = err;
}

// Affects later calls only; bytes and calls already counted stay counted.
void IoFaultInjector::OnlyPathsContaining(std::string hostText)
{
    std::lock_guard lock(State().mutex);
    State().pathFilter = std::move(hostText);
}

void IoFaultInjector::SparePathsContaining(std::string hostText)
{
    std::lock_guard lock(State().mutex);
    State().spared = std::move(hostText);
}

// Includes the bytes that landed before an injected failure, but not writes the filters left out.
uint64_t IoFaultInjector::BytesWritten() const
{
    std::lock_guard lock(State().mutex);
    return State().bytesWritten;
}

uint64_t IoFaultInjector::WriteCalls() const
{
    std::lock_guard lock(State().mutex);
    return State().writeCalls;
}
