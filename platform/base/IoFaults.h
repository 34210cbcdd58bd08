// The write path of the file layer and its fault-injection seam. Every write,
// fsync, rename and open-for-writing done by this layer (CFile, the stdio
// wrapper, SafeWriteFile, AppendRecord, the registry) goes through io::*; a test
// arms an IoFaultInjector to make one of them fail as a full disk or a failing
// card would, and checks that nothing stored is lost.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The changing calls also honour the read-only attribute (no write permission
// bits) of the file or its folder for every user, root included, as the device
// does: they fail with EACCES.
namespace io {
ssize_t Write(int fd, const void* data, size_t size);
int Fsync(int fd);
int Rename(const char* from, const char* to);
int OpenForWrite(const char* path, int flags, mode_t mode);
int Unlink(const char* path);
int MakeFolder(const char* path);
int RemoveFolder(const char* path);
}  // namespace io

// Armed while alive; one at a time. Counting starts when it is constructed.
class IoFaultInjector {
public:
    IoFaultInjector();
    ~IoFaultInjector();
    IoFaultInjector(const IoFaultInjector&) = delete;
    IoFaultInjector& operator=(const IoFaultInjector&) = delete;

    // The bytes before the n-th byte (0-based) land; the write that reaches it
    // stores only those and fails with err.
    void FailAtByte(uint64_t n, int err = 28 /*ENOSPC*/);
    // The n-th write call (1-based) fails with err without writing anything.
    void FailWriteCall(uint64_t n, int err = 5 /*EIO*/);
    void FailFsync(int err = 5 /*EIO*/);
    // Only the fsync of a folder fails (after a rename, say).
    void FailFolderFsync(int err = 5 /*EIO*/);
    // Runs right after a write failed part-way, before the caller sees the
    // failure: another program appending at that moment.
    void OnFailedWrite(std::function<void()> action);
    void FailRename(int err = 5 /*EIO*/);
    void FailOpenForWrite(int err = 13 /*EACCES*/);
    // Only host paths containing this text count and fail (default: all).
    void OnlyPathsContaining(std::string hostText);
    // Host paths containing this text never fail (a log kept writable, say).
    void SparePathsContaining(std::string hostText);

    uint64_t BytesWritten() const;
    uint64_t WriteCalls() const;
};
