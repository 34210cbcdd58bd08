/*
 * Defines the stream interface that lets a decoder work the same way on a file or on memory, with
 * two implementations. The stdio version holds a FILE pointer and a flag saying whether to close
 * it; the memory version holds a buffer, its used size, its capacity and an ownership flag. Both
 * refuse copying, because two objects holding one owned resource would release it twice.
 */
#pragma once
// Byte streams the decoders read from: a C stdio stream or a block of memory.
// Semantics follow the C stdio functions (item size and count, SEEK_SET/CUR/END,
// -1 as end of file).
#include <cstddef>
#include <cstdint>
#include <cstdio>

class CDibFile {
public:
    // Virtual so that deleting a stream through a CDibFile pointer runs the derived cleanup.
    virtual ~CDibFile() = default;
    virtual bool Close() = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual long Error() = 0;
    // Default built on Write for streams with no faster way to store one byte; both classes below
    // override it.
    virtual bool PutC(uint8_t byte) { return Write(&byte, 1, 1) == 1; }
    // Wider than a byte so that the values 0 to 255 stay distinct from the -1 returned at the end.
    virtual long GetC() = 0;
    virtual char* GetS(char* buffer, int maxCount) = 0;
    virtual long Scanf(const char* format, void* arg) = 0;
};

class CDibStdioFile : public CDibFile {
public:
    // A stream passed here is not closed by this object, because m_closeOnDestroy stays false
    // until Attach sets it.
    explicit CDibStdioFile(FILE* stream = nullptr) : m_fp(stream) {}
    ~CDibStdioFile() override;
    CDibStdioFile(const CDibStdioFile&) = delete;
    CDibStdioFile& operator=(const CDibStdioFile&) = delete;

    // Takes ownership: the stream is closed by Close() or the destructor.
    void Attach(FILE* stream, bool closeOnDestroy);

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Flush() override;
    bool Eof() override;
    long Error() override;
    bool PutC(uint8_t byte) override;
    long GetC() override;
    char* GetS(char* buffer, int maxCount) override;
    long Scanf(const char* format, void* arg) override;

private:
    FILE* m_fp;
    bool m_closeOnDestroy = false;
};

class CDibMemFile : public CDibFile {
public:
    // A null buffer makes the object own whatever it allocates later.
    CDibMemFile(uint8_t* buffer = nullptr, size_t size = 0);
    ~CDibMemFile() override;
    CDibMemFile(const CDibMemFile&) = delete;
    CDibMemFile& operator=(const CDibMemFile&) = delete;

    // The object may still own this block. Fetch the pointer again after a write, since growth can
    // move the data, and do not use it after Close has freed an owned block.
    uint8_t* GetBuffer() const { return m_buffer; }
    size_t Capacity() const { return m_capacity; }

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Flush() override;
    bool Eof() override;
    long Error() override;
    bool PutC(uint8_t byte) override;
    long GetC() override;
    char* GetS(char* buffer, int maxCount) override;
    long Scanf(const char* format, void* arg) override;

private:
    // Ensures room for a total of this many bytes, not for this many more.
    bool Alloc(size_t bytes);

    uint8_t* m_buffer;
    // Bytes in use; m_capacity is the allocated length and is never smaller.
    size_t m_size;
    bool m_owns;
    // May lie beyond m_size after a Seek, so readers compare the two before subtracting.
    size_t m_position = 0;
    size_t m_capacity;
};
