/*
 * Implements the two byte streams: one forwards to a C FILE, the other keeps a position, a size
 * and a capacity over a memory block. The memory stream starts on a caller's buffer without owning
 * it and moves to a heap block of its own once a write passes the capacity. Writes go through
 * Alloc before they touch the block, and m_size follows the highest position written. Both classes
 * answer calls made without a stream or buffer with a failure value instead of touching the
 * pointer.
 */
#include "image/DibFile.h"

#include <cstdlib>
#include <cstring>

namespace {
// size * count, or 0 when the product does not fit.
size_t CheckedBytes(size_t size, size_t count) {
    size_t n = 0;
    if (__builtin_mul_overflow(size, count, &n)) return 0;
    return n;
}
}  // namespace

CDibStdioFile::~CDibStdioFile() {
    if (m_fp && m_closeOnDestroy) std::fclose(m_fp);
}

// Closes the previous stream first, under the ownership flag that belonged to it; only then is the
// flag replaced.
void CDibStdioFile::Attach(FILE* stream, bool closeOnDestroy) {
    Close();
    m_fp = stream;
    m_closeOnDestroy = closeOnDestroy;
}

// Forgets the stream even when it is not owned or fclose fails, so a second Close does nothing and
// returns true.
bool CDibStdioFile::Close() {
    bool ok = true;
    if (m_fp && m_closeOnDestroy) ok = std::fclose(m_fp) == 0;
    m_fp = nullptr;
    return ok;
}

size_t CDibStdioFile::Read(void* buffer, size_t size, size_t count) {
    if (!m_fp || !buffer || CheckedBytes(size, count) == 0) return 0;
    return std::fread(buffer, size, count, m_fp);
}

size_t CDibStdioFile::Write(const void* buffer, size_t size, size_t count) {
    if (!m_fp || !buffer || CheckedBytes(size, count) == 0) return 0;
    return std::fwrite(buffer, size, count, m_fp);
}

bool CDibStdioFile::Seek(int64_t offset, int origin) {
    return m_fp && fseeko(m_fp, static_cast<off_t>(offset), origin) == 0;
}

int64_t CDibStdioFile::Tell() { return m_fp ? static_cast<int64_t>(ftello(m_fp)) : 0; }

// Measures by seeking to the end and back, so the stream must be seekable; the read position is
// restored afterwards.
int64_t CDibStdioFile::Size() {
    if (!m_fp) return -1;
    off_t pos = ftello(m_fp);
    if (fseeko(m_fp, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(m_fp);
    fseeko(m_fp, pos, SEEK_SET);
    return size;
}

bool CDibStdioFile::Flush() { return m_fp && std::fflush(m_fp) == 0; }
bool CDibStdioFile::Eof() { return !m_fp || std::feof(m_fp) != 0; }
long CDibStdioFile::Error() { return m_fp ? std::ferror(m_fp) : -1; }
// fputc returns the byte as a value from 0 to 255, so writing 0xFF yields 255 and is not mistaken
// for EOF, which is negative.
bool CDibStdioFile::PutC(uint8_t byte) { return m_fp && std::fputc(byte, m_fp) == byte; }
long CDibStdioFile::GetC() { return m_fp ? std::fgetc(m_fp) : -1; }

char* CDibStdioFile::GetS(char* buffer, int maxCount) {
    if (!m_fp || !buffer || maxCount <= 0) return nullptr;
    return std::fgets(buffer, maxCount, m_fp);
}

// One pointer is passed on, so the format may store only one conversion, and its type must match
// what arg points to.
long CDibStdioFile::Scanf(const char* format, void* arg) {
    if (!m_fp) return -1;
    return std::fscanf(m_fp, format, arg);
}

// A supplied buffer is borrowed and counts as completely filled: capacity equals size, so the
// first write past its end makes Alloc move the data.
CDibMemFile::CDibMemFile(uint8_t* buffer, size_t size)
    : m_buffer(buffer), m_size(size), m_owns(buffer == nullptr), m_capacity(size) {}

CDibMemFile::~CDibMemFile() {
    if (m_buffer && m_owns) std::free(m_buffer);
}

// Releases only an owned block. A borrowed buffer stays attached with its size and position
// unchanged.
bool CDibMemFile::Close() {
    if (m_buffer && m_owns) {
        std::free(m_buffer);
        m_buffer = nullptr;
        m_size = 0;
        m_capacity = 0;
        m_position = 0;
    }
    return true;
}

// Copies what is left when the request is larger, but counts whole items only. With 10 bytes left,
// size 4 and count 3, it copies 10 bytes, advances by 10 and returns 2.
size_t CDibMemFile::Read(void* buffer, size_t size, size_t count) {
    size_t n = CheckedBytes(size, count);
    if (!buffer || !m_buffer || m_position >= m_size || n == 0) return 0;
    size_t copy = n < m_size - m_position ? n : m_size - m_position;
    std::memcpy(buffer, m_buffer + m_position, copy);
    m_position += copy;
    return copy / size;
}

bool CDibMemFile::Alloc(size_t bytes) {
    if (bytes > m_capacity) {
        // Rounds up to a 64 KB step that is strictly larger than the request: 100 gives 65,536 and
        // 70,000 gives 131,072. Small appends therefore seldom reallocate.
        size_t newCapacity = (bytes & ~size_t(0xFFFF)) + 65536;
        // Near the top of size_t the addition wraps to a small number, which this comparison
        // catches.
        if (newCapacity < bytes) return false;
        // Keep the old block when growth fails: it still holds the data.
        void* grown = std::realloc(m_owns ? m_buffer : nullptr, newCapacity);
        if (!grown) return false;
        // For a borrowed buffer realloc received null and returned a new block, so the contents
        // must be copied by hand. The caller's block is neither freed nor written from here on.
        if (!m_owns && m_buffer) std::memcpy(grown, m_buffer, m_size);
        m_buffer = static_cast<uint8_t*>(grown);
        m_capacity = newCapacity;
        m_owns = true;
    }
    return m_buffer != nullptr;
}

// All or nothing: the result is count or 0, since the block grows before anything is copied.
size_t CDibMemFile::Write(const void* buffer, size_t size, size_t count) {
    size_t n = CheckedBytes(size, count);
    if (!m_buffer || !buffer || n == 0) return 0;
    size_t end = 0;
    if (__builtin_add_overflow(m_position, n, &end) || !Alloc(end)) return 0;
    std::memcpy(m_buffer + m_position, buffer, n);
    m_position = end;
    // Overwriting bytes in the middle leaves the size alone; only a write past the old end extends
    // it.
    if (m_position > m_size) m_size = m_position;
    return count;
}

// A target before the start is clamped to 0 and still succeeds. A target past the end is accepted
// too; Read then returns 0 and Error returns 1.
bool CDibMemFile::Seek(int64_t offset, int origin) {
    if (!m_buffer) return false;
    int64_t base = 0;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(m_position); break;
        case SEEK_END: base = static_cast<int64_t>(m_size); break;
        default: return false;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target)) return false;
    m_position = target < 0 ? 0 : static_cast<size_t>(target);
    return true;
}

int64_t CDibMemFile::Tell() { return m_buffer ? static_cast<int64_t>(m_position) : -1; }
int64_t CDibMemFile::Size() { return m_buffer ? static_cast<int64_t>(m_size) : -1; }
bool CDibMemFile::Flush() { return m_buffer != nullptr; }
// True as soon as the position reaches the size, whereas the stdio stream reports it only after a
// read has hit the end.
bool CDibMemFile::Eof() { return !m_buffer || m_position >= m_size; }
long CDibMemFile::Error() { return m_buffer ? (m_position > m_size ? 1 : 0) : -1; }

bool CDibMemFile::PutC(uint8_t byte) {
    if (!m_buffer) return false;
    if (m_position >= m_capacity && !Alloc(m_position + 1)) return false;
    m_buffer[m_position++] = byte;
    if (m_position > m_size) m_size = m_position;
    return true;
}

long CDibMemFile::GetC() {
    if (Eof()) return -1;
    return m_buffer[m_position++];
}

// Stores at most maxCount - 1 characters, keeps the newline and always terminates: maxCount 4 on
// "abcdef" gives "abc". Null means the end came before any character; a last line without a
// newline is still returned.
char* CDibMemFile::GetS(char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return nullptr;
    int n = 0;
    while (n < maxCount - 1) {
        long c = GetC();
        if (c < 0) {
            if (n == 0) return nullptr;
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return buffer;
}

// Memory streams do no formatted input: 0 conversions are reported and the argument is left
// untouched.
long CDibMemFile::Scanf(const char*, void*) { return 0; }
