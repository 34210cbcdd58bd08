#include "platform/base/WinTypes.h"

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

DWORD Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_WRITE_FAULT;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECANCELED: return ERROR_CANCELLED;
    default: return ERROR_GEN_FAILURE;
    }
}

// The texts below come from the string tables; the English ones are the
// system's own, as the engines carry them when no set has the text.
std::wstring ErrorText(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return LoadStringOr(8640, L"no error");
    case ERROR_FILE_NOT_FOUND: return LoadStringOr(8641, L"No such file");
    case ERROR_PATH_NOT_FOUND: return LoadStringOr(8642, L"No such folder");
    case ERROR_ACCESS_DENIED: return LoadStringOr(8643, L"Permission denied");
    case ERROR_DISK_FULL: return LoadStringOr(8644, L"No space left on device");
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return LoadStringOr(8645, L"Input/output error");
    case ERROR_NOT_ENOUGH_MEMORY: return LoadStringOr(8646, L"Not enough memory");
    case ERROR_FILE_INVALID: return LoadStringOr(8647, L"Changed by another program since it was read");
    case ERROR_SHARING_VIOLATION: return LoadStringOr(8648, L"The file is in use");
    default: return FormatW(LoadStringOr(8649, L"error %u").c_str(), static_cast<unsigned>(error));
    }
}

std::wstring SystemErrorText(int err)
{
    // Table entry 8700 + err holds the system's text for err; an error the
    // tables do not know is said by its number, in the set's own words (the
    // English set adds the system's text, which is English).
    if (err > 0 && err < 200) {
        std::wstring text;
        if (LoadStringW(8700 + static_cast<UINT>(err), text) && !text.empty())
            return text;
    }
    const std::wstring system = Utf8ToWide(std::strerror(err));
    std::wstring frame;  // without the tables, the system's text as it is
    if (!LoadStringW(8699, frame) || frame.empty())
        return system;
    return FormatW(frame.c_str(), err, system.c_str());
}
