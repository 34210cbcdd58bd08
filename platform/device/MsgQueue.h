// Point-to-point message queues. A named queue is one queue reached by several
// handles: each CreateMsgQueue call returns a read end or a write end. A read end
// is signalled while a message waits, a write end while there is room, so both
// can be passed to WaitForSingleObject/WaitForMultipleObjects.
#pragma once

#include "platform/base/WinTypes.h"

inline constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x00000001;
inline constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x00000002;
inline constexpr DWORD MSGQUEUE_MSGALERT = 0x00000001;  // WriteMsgQueue flag, kept for readers

struct MSGQUEUEOPTIONS {
    DWORD dwSize = sizeof(MSGQUEUEOPTIONS);
    DWORD dwFlags = 0;
    DWORD dwMaxMessages = 0;  // 0: no limit
    DWORD cbMaxMessage = 0;
    BOOL bReadAccess = FALSE;
};

struct MSGQUEUEINFO {
    DWORD dwSize = sizeof(MSGQUEUEINFO);
    DWORD dwFlags = 0;
    DWORD dwMaxMessages = 0;
    DWORD cbMaxMessage = 0;
    DWORD dwCurrentMessages = 0;
    DWORD dwMaxQueueMessages = 0;
    uint16_t wNumReaders = 0;
    uint16_t wNumWriters = 0;
};

// Null name: a private queue whose one handle both reads and writes is not
// offered; open it twice by name instead. Fails (0, ERROR_INVALID_PARAMETER)
// without options or with cbMaxMessage 0.
HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options);
// ERROR_TIMEOUT when nothing came in time, ERROR_INSUFFICIENT_BUFFER when the
// message is larger than the buffer (the message stays queued), ERROR_PIPE_NOT_CONNECTED
// when the queue is empty and every writer has gone (unless ALLOW_BROKEN).
BOOL ReadMsgQueue(HANDLE queue, void* buffer, DWORD bufferSize, DWORD* bytesRead, DWORD timeoutMs, DWORD* flags);
// ERROR_INSUFFICIENT_BUFFER when the message exceeds cbMaxMessage, ERROR_TIMEOUT
// when the queue stays full, ERROR_PIPE_NOT_CONNECTED when no reader is left.
BOOL WriteMsgQueue(HANDLE queue, const void* buffer, DWORD size, DWORD timeoutMs, DWORD flags);
BOOL GetMsgQueueInfo(HANDLE queue, MSGQUEUEINFO* info);
BOOL CloseMsgQueue(HANDLE queue);

inline constexpr DWORD ERROR_PIPE_NOT_CONNECTED = 233;

namespace device_detail {
// For a producer that must never lose nor block (the device bus): a message that
// does not fit now waits in the queue's backlog and moves in as the reader drains.
BOOL WriteMsgQueueOrKeep(HANDLE queue, const void* buffer, DWORD size);
}  // namespace device_detail
