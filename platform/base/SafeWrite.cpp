#include "platform/base/SafeWrite.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/DeviceFsInternal.h"
#include "platform/base/FileStamp.h"
#include "platform/base/Format.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// The texts of a failure's step, from the string tables (English as the system has them).
constexpr UINT kStrStepAndReason = 8600;
constexpr UINT kStrInvalidName = 8601, kStrIsFolder = 8602, kStrReadOnly = 8603, kStrNoFolder = 8604,
               kStrNoTemporary = 8605, kStrWriteFailed = 8606, kStrSyncFailed = 8607, kStrNotReplaced = 8608,
               kStrNothingBegun = 8609, kStrFolderNotSynced = 8610, kStrCannotOpen = 8611, kStrNotCutBack = 8612;

FileResult Failure(std::wstring_view devicePath, DWORD error, const std::wstring& reason)
{
    FileResult r;
    r.ok = false;
    r.error = error;
    r.message = std::wstring(devicePath) + L": " + reason;
    SetLastError(error);
    return r;
}

// "step: reason", the reason being the system's for errno err.
std::wstring StepAndReason(const std::wstring& step, int err)
{
    return FormatW(LoadStringOr(kStrStepAndReason, L"%s: %s").c_str(), step.c_str(), SystemErrorText(err).c_str());
}

FileResult ErrnoFailure(std::wstring_view devicePath, int err, const std::wstring& step)
{
    return Failure(devicePath, Win32ErrorFromErrno(err), StepAndReason(step, err));
}

// Writes all of data; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io::Write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TemporaryName(const std::string& host)
{
    static std::atomic<uint32_t> counter{0};
    const size_t slash = host.rfind('/');
    return host.substr(0, slash + 1) + "." + host.substr(slash + 1) + std::string(devicefs::kTemporaryMarker)
           + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// ".<name>.pelagor-tmp-<pid>-<n>": the writer's process id when it is ours.
std::optional<pid_t> TemporaryWriter(std::string_view name)
{
    const size_t marker = name.find(devicefs::kTemporaryMarker);
    if (name.size() < 2 || name[0] != '.' || marker == std::string_view::npos || marker < 2)
        return std::nullopt;
    const std::string_view tail = name.substr(marker + devicefs::kTemporaryMarker.size());
    const size_t dash = tail.find('-');
    auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1)))
        return std::nullopt;
    const long pid = std::stol(std::string(tail.substr(0, dash)));
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

void RemoveStaleTemporariesIn(const std::string& hostFolder)
{
    DIR* dir = opendir(hostFolder.empty() ? "/" : hostFolder.c_str());
    if (!dir)
        return;
    const pid_t self = getpid();
    while (dirent* e = readdir(dir)) {
        const auto writer = TemporaryWriter(e->d_name);
        // A live writer (this program included) may still rename it into place.
        if (!writer || *writer == self || kill(*writer, 0) == 0 || errno != ESRCH)
            continue;
        ::unlink((hostFolder + "/" + e->d_name).c_str());
    }
    closedir(dir);
}

int SyncFolder(const std::string& host)
{
    const std::string folder = host.substr(0, host.rfind('/'));
    const int dirFd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    const int r = io::Fsync(dirFd);
    const int err = errno;
    ::close(dirFd);
    errno = err;
    return r;
}

} // namespace

SafeFileWriter::~SafeFileWriter()
{
    Abandon();
}

void SafeFileWriter::Abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
        fd_ = -1;
    }
}

FileResult SafeFileWriter::Begin(std::wstring_view devicePath)
{
    Abandon();
    error_ = 0;
    written_ = ContentHash();
    guarded_ = false;
    devicePath_ = devicePath;
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return Failure(devicePath, GetLastError(), LoadStringOr(kStrInvalidName, L"invalid file name"));
    struct stat old {};
    const bool hadFile = stat(host->c_str(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode))
        return Failure(devicePath, ERROR_ACCESS_DENIED, LoadStringOr(kStrIsFolder, L"is a folder"));
    if (hadFile && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Failure(devicePath, ERROR_ACCESS_DENIED, LoadStringOr(kStrReadOnly, L"the file is read-only"));

    // Temporaries that a crash left here take space nobody can see.
    RemoveStaleTemporariesIn(host->substr(0, host->rfind('/')));
    host_ = *host;
    temp_ = TemporaryName(host_);
    fd_ = io::OpenForWrite(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL, hadFile ? (old.st_mode & 0777) : 0666);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT)
            return Failure(devicePath, ERROR_PATH_NOT_FOUND, LoadStringOr(kStrNoFolder, L"the folder does not exist"));
        return ErrnoFailure(devicePath, err, LoadStringOr(kStrNoTemporary, L"cannot create a temporary file"));
    }
    return {};
}

bool SafeFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
        error_ = errno;
        return false;
    }
    written_.Add(bytes);
    return true;
}

void SafeFileWriter::ReplaceOnlyIfSize(bool exists, uint64_t size)
{
    guarded_ = true;
    guardExists_ = exists;
    guardSize_ = size;
}

FileResult SafeFileWriter::Commit()
{
    if (fd_ < 0)
        return Failure(devicePath_, ERROR_INVALID_HANDLE, LoadStringOr(kStrNothingBegun, L"nothing begun"));
    std::optional<std::wstring> step;
    int err = error_;
    if (err != 0)
        step = LoadStringOr(kStrWriteFailed, L"write failed");
    else if (io::Fsync(fd_) != 0)
        err = errno, step = LoadStringOr(kStrSyncFailed, L"sync failed");
    ::close(fd_);
    fd_ = -1;
    if (!step && guarded_) {
        // Looked at as late as can be: another program may have written meanwhile.
        struct stat now {};
        const bool exists = stat(host_.c_str(), &now) == 0;
        if (exists != guardExists_ || (exists && static_cast<uint64_t>(now.st_size) != guardSize_)) {
            ::unlink(temp_.c_str());
            return ChangedSinceRead(devicePath_);
        }
    }
    if (!step && io::Rename(temp_.c_str(), host_.c_str()) != 0)
        err = errno, step = LoadStringOr(kStrNotReplaced, L"cannot replace the file");
    if (step) {
        ::unlink(temp_.c_str());
        return ErrnoFailure(devicePath_, err, *step);
    }
    // The new name must survive a power cut too; if that sync fails the file
    // is still replaced, and saying otherwise would invite a second write.
    FileResult done;
    if (SyncFolder(host_) != 0) {
        const int err = errno;
        done.warning = std::wstring(devicePath_) + L": "
                       + StepAndReason(LoadStringOr(kStrFolderNotSynced, L"cannot sync the folder"), err);
    }
    return done;
}

FileResult SafeWriteFile(std::wstring_view devicePath, std::string_view bytes)
{
    // A file read whole and noted is written over only while it holds what was
    // read; one that is gone since leaves nothing to lose.
    FileStamp noted = NotedStamp(devicePath);
    if (noted.known && GetFileAttributesW(devicePath) == INVALID_FILE_ATTRIBUTES)
        noted = FileStamp{.known = true, .exists = false, .content = {}};
    if (!FileStillAsStamped(devicePath, noted))
        return ChangedSinceRead(devicePath);
    SafeFileWriter writer;
    FileResult begun = writer.Begin(devicePath);
    if (!begun)
        return begun;
    writer.Write(bytes);
    if (noted.known)
        writer.ReplaceOnlyIfSize(noted.exists, noted.content.Length());
    FileResult done = writer.Commit();
    if (done && noted.known)
        RenewNote(devicePath, StampOf(writer.Written()));
    return done;
}

FileResult AppendRecord(std::wstring_view devicePath, std::string_view bytes, FileStamp* stamp, std::string_view lineEnd)
{
    // The file's note, when the caller holds no stamp of its own.
    FileStamp noted;
    const bool usesNote = stamp == nullptr;
    if (usesNote) {
        noted = NotedStamp(devicePath);
        if (noted.known)
            stamp = &noted;
    }
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return Failure(devicePath, GetLastError(), LoadStringOr(kStrInvalidName, L"invalid file name"));
    if (bytes.empty())
        return {};
    const int fd = io::OpenForWrite(host->c_str(), O_RDWR | O_CREAT | O_APPEND, 0666);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return Failure(devicePath, ERROR_PATH_NOT_FOUND, LoadStringOr(kStrNoFolder, L"the folder does not exist"));
        return ErrnoFailure(devicePath, err, LoadStringOr(kStrCannotOpen, L"cannot open"));
    }
    // Appenders of this process take turns between looking at the last byte and
    // writing: a reader can see another append half-way (the size grows page by
    // page) and would take it for a torn line.
    static std::mutex appendMutex;
    std::unique_lock turn(appendMutex);
    struct stat st {};
    std::string record;
    off_t oldSize = 0;
    const bool statted = fstat(fd, &st) == 0;
    // The stamp goes past what is appended only when the file was what it says.
    const bool stampHeld = stamp && stamp->known && statted &&
                           (stamp->exists ? static_cast<uint64_t>(st.st_size) == stamp->content.Length() : st.st_size == 0);
    if (statted && st.st_size > 0) {
        oldSize = st.st_size;
        char last = 0;
        // An earlier append was cut short: end its line first, as the file ends
        // its lines (in a file of CR line ends a CR is a whole line end).
        if (pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && !(last == '\r' && lineEnd == "\r"))
            record = last == '\r' ? std::string("\n") : std::string(lineEnd);
    }
    record.append(bytes);

    size_t done = 0;
    int err = 0;
    while (done < record.size()) {
        const ssize_t n = io::Write(fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n == 0 ? EIO : errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done < record.size()) {
        // Never leave half a record: cut the file back to its old end. A failed
        // write may land part of its bytes without saying how many; what lies
        // past the old end is ours when it ends at this descriptor's offset
        // (nothing was appended after it).
        UINT step = kStrWriteFailed;
        const off_t end = lseek(fd, 0, SEEK_CUR);
        struct stat now {};
        if (fstat(fd, &now) == 0 && now.st_size > oldSize
            && (now.st_size != end || ftruncate(fd, oldSize) != 0))
            step = kStrNotCutBack;
        turn.unlock();
        ::close(fd);
        return ErrnoFailure(devicePath, err,
                            step == kStrNotCutBack
                                ? LoadStringOr(kStrNotCutBack, L"write failed, and the part written could not be cut back")
                                : LoadStringOr(kStrWriteFailed, L"write failed"));
    }
    turn.unlock();
    if (stampHeld) {
        stamp->exists = true;
        stamp->content.Add(record);
        if (usesNote)
            RenewNote(devicePath, *stamp);
    }
    FileResult stored;
    if (io::Fsync(fd) != 0) {
        const int err = errno;
        stored.warning = std::wstring(devicePath) + L": " + StepAndReason(LoadStringOr(kStrSyncFailed, L"sync failed"), err);
    }
    ::close(fd);
    return stored;
}

void RemoveStaleTemporaries(std::wstring_view deviceFolder)
{
    if (const auto host = ResolveHostPath(deviceFolder))
        RemoveStaleTemporariesIn(*host);
}

std::wstring MessageOnLines(std::wstring_view message)
{
    std::wstring lines(message);
    // Device paths hold no ':'; the first ": " ends the path.
    if (const size_t at = lines.find(L": "); at != std::wstring::npos)
        lines.replace(at, 2, L"\r\n");
    return lines;
}

std::wstring FreeNameBeside(std::wstring_view path, std::wstring_view mark, std::wstring_view extension)
{
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.rfind(L'\\');
    const bool hasExtension = dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash);
    const std::wstring stem(hasExtension ? path.substr(0, dot) : path);
    const std::wstring ext(hasExtension ? path.substr(dot) : extension);
    std::wstring copy = stem + std::wstring(mark) + ext;
    for (int n = 2; GetFileAttributesW(copy) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        copy = stem + std::wstring(mark) + std::to_wstring(n) + ext;
    return copy;
}

std::wstring KeepBytesBeside(std::wstring_view path, std::string_view bytes, std::wstring_view extension)
{
    // The copies made in this run, by the file they stand beside.
    static std::mutex mutex;
    static std::unordered_map<std::wstring, std::wstring> made;
    std::lock_guard lock(mutex);
    const std::wstring key = NormalizeDevicePath(path);
    // The copy of the run again while it is there and holds what was kept in it
    // last (its note): one another program changed meanwhile is left as it is.
    if (const auto it = made.find(key); it != made.end() && GetFileAttributesW(it->second) != INVALID_FILE_ATTRIBUTES) {
        if (SafeWriteFile(it->second, bytes)) {
            NoteFileRead(it->second, bytes);
            return it->second;
        }
    }
    const std::wstring copy = FreeNameBeside(path, L"-edited", extension);
    SafeFileWriter writer;
    FileResult result = writer.Begin(copy);
    if (result) {
        writer.Write(bytes);
        // A new copy never goes over a file that came meanwhile.
        writer.ReplaceOnlyIfSize(false, 0);
        result = writer.Commit();
    }
    if (!result)
        return {};
    NoteFileRead(copy, bytes);
    made[key] = copy;
    return copy;
}

std::wstring KeptBesideText(std::wstring_view said, std::wstring_view copy)
{
    std::wstring text(said);
    text += L"\r\n";
    text += copy.empty() ? LoadStringOr(8473, L"The changes could not be kept anywhere; the file stays as it was.")
                         : FormatW(LoadStringOr(8472, L"The changes are kept in\r\n%s").c_str(), std::wstring(copy).c_str());
    return text;
}
