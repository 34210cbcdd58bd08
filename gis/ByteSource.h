#pragma once
// Random-access bytes for the shapefile reader: a buffer in memory (tests,
// fuzzing) or a device file read a buffer at a time, so a large .shp is never
// held whole in memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace pelagor::gis {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // False when the range is not wholly inside the source or cannot be read.
    virtual bool ReadAt(uint64_t offset, void* dst, size_t n) = 0;
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* dst, size_t n) override {
        if (offset > size_ || n > size_ - offset) return false;
        if (n) std::memcpy(dst, data_ + offset, n);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class DeviceFileByteSource : public ByteSource {
public:
    // Opens a device path for reading; IsOpen tells whether that worked.
    explicit DeviceFileByteSource(const std::wstring& devicePath);
    ~DeviceFileByteSource() override;
    DeviceFileByteSource(const DeviceFileByteSource&) = delete;
    DeviceFileByteSource& operator=(const DeviceFileByteSource&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* dst, size_t n) override;

private:
    // Reads go through a buffer of the next kBufferBytes: records are small and read
    // in file order. The buffer is filled straight from the descriptor, one system
    // call at a time (a stdio stream over it would fill it 8 kB at a time, copying
    // each piece once more).
    static constexpr size_t kBufferBytes = 256 << 10;
    bool ReadFully(uint64_t offset, uint8_t* dst, size_t n);
    int fd_ = -1;
    uint64_t size_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferBytes_ = 0;
};

}  // namespace pelagor::gis
