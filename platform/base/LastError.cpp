#include "platform/base/WinTypes.h"

#include <cerrno>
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

std::wstring ErrorText(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return L"no error";
    case ERROR_FILE_NOT_FOUND: return L"No such file";
    case ERROR_PATH_NOT_FOUND: return L"No such folder";
    case ERROR_ACCESS_DENIED: return L"Permission denied";
    case ERROR_DISK_FULL: return L"No space left on device";
    case ERROR_WRITE_FAULT: return L"Input/output error";
    case ERROR_READ_FAULT: return L"Input/output error";
    case ERROR_NOT_ENOUGH_MEMORY: return L"Not enough memory";
    case ERROR_FILE_INVALID: return L"Changed by another program since it was read";
    case ERROR_SHARING_VIOLATION: return L"The file is in use";
    default: return L"error " + std::to_wstring(error);
    }
}
