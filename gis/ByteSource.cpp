/*
 * Reads byte ranges of a device file through a single read-ahead buffer. The constructor opens the
 * file and fixes its size; ReadAt then serves a range from the buffer, refills the buffer from the
 * asked offset, or reads a large range straight into the caller's memory.
 */
#include "gis/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/base/DeviceFs.h"

namespace pelagor::gis {

DeviceFileByteSource::DeviceFileByteSource(const std::wstring& devicePath) {
    const std::optional<std::string> host = ResolveHostPath(devicePath);
    if (!host) return;
    fd_ = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
}

DeviceFileByteSource::~DeviceFileByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

// All of n bytes at offset, or false.
bool DeviceFileByteSource::ReadFully(uint64_t offset, uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool DeviceFileByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
    // Subtracting from size_ instead of adding to offset keeps a huge offset or length from
    // wrapping round.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    if (offset >= bufferStart_ && offset - bufferStart_ <= bufferBytes_ && n <= bufferBytes_ - (offset - bufferStart_)) {
        if (n) std::memcpy(dst, buffer_.get() + (offset - bufferStart_), n);
        return true;
    }
    if (n < kBufferBytes) {
        // The buffer is filled again from here on.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes);
        // Emptied first, since a failed read may leave the buffer partly overwritten and the old
        // range must not match again.
        bufferBytes_ = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBufferBytes, size_ - offset));
        if (!ReadFully(offset, buffer_.get(), want)) return false;
        bufferStart_ = offset;
        bufferBytes_ = want;
        if (n) std::memcpy(dst, buffer_.get(), n);
        return true;
    }
    return ReadFully(offset, static_cast<uint8_t*>(dst), n);
}

}  // namespace pelagor::gis
