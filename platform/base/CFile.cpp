/*
 * Puts Windows-style file calls on top of POSIX descriptors. Open turns a device path into a host
 * path, takes a lock that stands for the share mode and stores the descriptor; reading, writing,
 * seeking and flushing then work on it until Close. fd_ is -1 while no file is open, and the
 * methods that use the descriptor test for that first. Failures are left in the last error, with
 * errno translated where the cause matters.
 */
#include "platform/base/DeviceFs.h"

#include "platform/base/DeviceFsInternal.h"
#include "platform/base/IoFaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// Returns false so that a caller can set the error and leave in one statement.
bool Fail(DWORD error, DWORD* out = nullptr)
{
    SetLastError(error);
    if (out)
        *out = error;
    return false;
}

} // namespace

CFile::~CFile() { Close(); }

CFile::CFile(CFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), hostPath_(std::move(other.hostPath_))
{
}

// The file held so far is closed first, which also drops its lock; the self test keeps an object
// assigned to itself from closing its own file.
CFile& CFile::operator=(CFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        hostPath_ = std::move(other.hostPath_);
    }
    return *this;
}

// Whatever was open is closed before anything is checked, so after a refused open the object holds
// no file. The members are set only once every step has succeeded.
bool CFile::Open(std::wstring_view devicePath, UINT flags, DWORD* error)
{
    Close();
    if (error)
        *error = ERROR_SUCCESS;
    const auto host = devicefs::Resolve(devicePath);
    if (!host)
        return Fail(GetLastError(), error);

    // A program started from here must not inherit the descriptor, since the lock would live on
    // with it.
    int oflags = O_CLOEXEC;
    switch (flags & 0x3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    const bool writing = (flags & 0x3) != modeRead;
    const bool create = (flags & modeCreate) != 0;
    if (create) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate) && writing)
            oflags |= O_TRUNC;
    }
    // POSIX lets a folder be opened for reading, so folders are refused explicitly.
    struct stat st {};
    if (stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED, error);

    // Take the share lock before truncating, so a refused open changes nothing.
    const int openFlags = oflags & ~O_TRUNC;
    // Creating goes the writing way even for a read-only open, because it may change the folder.
    const int fd = (writing || create) ? io::OpenForWrite(host->c_str(), openFlags, 0666)
                                       : ::open(host->c_str(), openFlags);
    if (fd < 0) {
        const int err = errno;
        // With O_CREAT a missing file would have been made, so ENOENT here means that its folder
        // is missing.
        return Fail(err == ENOENT && create ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err), error);
    }
    // flock knows only shared and exclusive, so each of the three deny modes takes the exclusive
    // lock. A file held with shareDenyNone therefore refuses a later shareDenyWrite open, even
    // from the same process. LOCK_NB makes that a sharing violation instead of a wait.
    const UINT share = flags & 0x70;
    const bool denies = share == shareExclusive || share == shareDenyWrite || share == shareDenyRead;
    if (flock(fd, (denies ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return Fail(ERROR_SHARING_VIOLATION, error);
    }
    if ((oflags & O_TRUNC) && ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(Win32ErrorFromErrno(err), error);
    }
    fd_ = fd;
    path_ = NormalizeDevicePath(devicePath);
    hostPath_ = *host;
    return true;
}

// Returns fewer bytes than asked at the end of the file or on an error, and the last error tells
// which: with 60 bytes left and 100 asked, it returns 60 and leaves ERROR_SUCCESS.
UINT CFile::Read(void* buffer, UINT count)
{
    SetLastError(ERROR_SUCCESS);
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
            break;
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Repeats partial writes until all bytes are out. On false, some of them may already be in the
// file.
bool CFile::Write(const void* buffer, UINT count)
{
    if (fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = io::Write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure, otherwise the loop could spin forever.
        if (n <= 0)
            return Fail(n < 0 ? Win32ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
        done += static_cast<UINT>(n);
    }
    return true;
}

int64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = lseek(fd_, offset, whence);
    if (pos < 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return pos;
}

int64_t CFile::SeekToEnd() { return Seek(0, end); }

void CFile::SeekToBegin() { Seek(0, begin); }

// Zero stands for an empty file as well as for a closed one or a failed query.
uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const
{
    if (fd_ < 0)
        return 0;
    const off_t pos = lseek(fd_, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

// Growing fills the new part with zeros; the file position stays where it was.
bool CFile::SetLength(uint64_t length)
{
    if (fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0)
        return Fail(Win32ErrorFromErrno(errno));
    return true;
}

bool CFile::Flush()
{
    if (fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (io::Fsync(fd_) != 0)
        return Fail(Win32ErrorFromErrno(errno));
    return true;
}

// Closing the descriptor also releases the share lock. A second call does nothing.
void CFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Asks by path, not by descriptor, so it describes whatever stands under that name now.
bool CFile::GetStatus(CFileStatus& status) const
{
    if (fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    return GetStatus(path_, status);
}

bool CFile::GetStatus(std::wstring_view devicePath, CFileStatus& status)
{
    const auto host = devicefs::Resolve(devicePath);
    if (!host)
        return false;
    const auto st = devicefs::StatHost(*host);
    if (!st)
        return Fail(Win32ErrorFromErrno(errno));
    status.m_size = st->isDirectory ? 0 : st->size;
    status.m_ctime = st->creationTime;
    status.m_mtime = st->writeTime;
    status.m_attribute = devicefs::AttributesOf(*st);
    status.m_szFullName = NormalizeDevicePath(devicePath);
    return true;
}

bool CFile::Remove(std::wstring_view devicePath, DWORD* error)
{
    const bool ok = DeleteFileW(devicePath);
    if (error)
        *error = ok ? ERROR_SUCCESS : GetLastError();
    return ok;
}

bool CFile::Rename(std::wstring_view from, std::wstring_view to, DWORD* error)
{
    const bool ok = MoveFileW(from, to);
    if (error)
        *error = ok ? ERROR_SUCCESS : GetLastError();
    return ok;
}

// False with ERROR_NOT_ENOUGH_MEMORY means more than maxBytes. The limit is tested against the
// length first and again for each chunk, since the file may grow meanwhile.
bool ReadWholeFile(std::wstring_view devicePath, std::string& out, uint64_t maxBytes)
{
    out.clear();
    CFile file;
    if (!file.Open(devicePath, CFile::modeRead | CFile::shareDenyNone))
        return false;
    const uint64_t length = file.GetLength();
    if (length > maxBytes)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // The length is a hint: the file may grow or shrink while it is read.
    out.reserve(static_cast<size_t>(length));
    char chunk[65536];
    for (UINT n; (n = file.Read(chunk, sizeof chunk)) > 0;) {
        if (out.size() + n > maxBytes)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        out.append(chunk, n);
    }
    // Read returns 0 both at the end and on a fault; it resets the error on each call, so the
    // value here belongs to the last one.
    return GetLastError() == ERROR_SUCCESS;
}
