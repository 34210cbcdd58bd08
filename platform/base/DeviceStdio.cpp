/*
 * Opens a device path and wraps its descriptor in a stdio stream through fopencookie. The stream
 * then calls the Cookie functions for its input and output, which sends writes through io::Write.
 * The stream owns the cookie, and closing it releases cookie and descriptor together.
 */
#include "platform/base/DeviceStdio.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

struct Cookie {
    int fd;
};

ssize_t CookieRead(void* c, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<Cookie*>(c)->fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t CookieWrite(void* c, const char* buffer, size_t size)
{
    size_t done = 0;
    // A short write continues where it stopped: if 1000 of 4096 bytes go out, the next call offers
    // 3096.
    while (done < size) {
        const ssize_t n = io::Write(static_cast<Cookie*>(c)->fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int CookieSeek(void* c, off64_t* offset, int whence)
{
    // fopencookie expects the resulting position back through offset, whatever whence was.
    const off_t pos = lseek(static_cast<Cookie*>(c)->fd, *offset, whence);
    if (pos < 0)
        return -1;
    *offset = pos;
    return 0;
}

int CookieClose(void* c)
{
    auto* cookie = static_cast<Cookie*>(c);
    const int r = ::close(cookie->fd);
    // The cookie is freed even when close fails, as the stream does not call again.
    delete cookie;
    return r;
}

} // namespace

FILE* _wfopen(const wchar_t* devicePath, const wchar_t* mode)
{
    if (devicePath == nullptr || mode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::wstring m(mode);
    // Searched anywhere in the mode, so "r+b" and "rb+" are alike.
    const bool plus = m.find(L'+') != std::wstring::npos;
    int flags = O_CLOEXEC;
    std::string cmode;
    switch (m.empty() ? L'?' : m[0]) {
    case L'r': flags |= plus ? O_RDWR : O_RDONLY; cmode = plus ? "r+" : "r"; break;
    case L'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; cmode = plus ? "w+" : "w"; break;
    // O_APPEND puts each write at the end of the file, even after a seek.
    case L'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; cmode = plus ? "a+" : "a"; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return nullptr;
    // A plain open for reading would succeed on a folder.
    struct stat st {};
    if (stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const int fd = (flags & (O_WRONLY | O_RDWR)) ? io::OpenForWrite(host->c_str(), flags, 0666)
                                                 : ::open(host->c_str(), flags);
    if (fd < 0) {
        // With O_CREAT a missing file is no failure, so ENOENT points at a missing folder.
        SetLastError(errno == ENOENT && (flags & O_CREAT) ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return nullptr;
    }
    auto* cookie = new Cookie{fd};
    FILE* f = fopencookie(cookie, cmode.c_str(), {CookieRead, CookieWrite, CookieSeek, CookieClose});
    if (f == nullptr) {
        ::close(fd);
        // Without a stream CookieClose never runs, so both are released here.
        delete cookie;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return f;
}
