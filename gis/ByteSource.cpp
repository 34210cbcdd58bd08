#include "gis/ByteSource.h"

#include <algorithm>

#include "platform/base/DeviceStdio.h"

namespace pelagor::gis {

DeviceFileByteSource::DeviceFileByteSource(const std::wstring& devicePath) {
    file_ = _wfopen(devicePath.c_str(), L"rb");
    if (!file_) return;
    if (fseeko(file_, 0, SEEK_END) != 0 || (size_ = static_cast<uint64_t>(ftello(file_))) == uint64_t(-1) ||
        fseeko(file_, 0, SEEK_SET) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        size_ = 0;
    }
}

DeviceFileByteSource::~DeviceFileByteSource() {
    if (file_) std::fclose(file_);
}

bool DeviceFileByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
    if (!file_ || offset > size_ || n > size_ - offset) return false;
    if (offset >= bufferStart_ && offset - bufferStart_ <= bufferBytes_ && n <= bufferBytes_ - (offset - bufferStart_)) {
        if (n) std::memcpy(dst, buffer_.get() + (offset - bufferStart_), n);
        return true;
    }
    if (n < kBufferBytes) {
        // The buffer is filled again from here on.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes);
        bufferBytes_ = 0;
        if (offset != pos_ && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBufferBytes, size_ - offset));
        const size_t got = std::fread(buffer_.get(), 1, want, file_);
        pos_ = offset + got;
        bufferStart_ = offset;
        bufferBytes_ = got;
        if (got < n) return false;
        if (n) std::memcpy(dst, buffer_.get(), n);
        return true;
    }
    if (offset != pos_ && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    const size_t got = std::fread(dst, 1, n, file_);
    pos_ = offset + got;
    return got == n;
}

}  // namespace pelagor::gis
