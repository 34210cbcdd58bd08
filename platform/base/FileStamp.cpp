/*
 * Tells whether a file still holds the bytes this program last read or wrote. ContentHash digests
 * bytes in pieces of any size, and a FileStamp joins that digest with whether the file existed.
 * Checks compare sizes first and hash the file only if they agree. A mutex-guarded map keeps notes
 * by host path, so different spellings of one existing file share a note. A stamp that is not
 * known passes both checks, which leaves files nobody noted unrestricted.
 */
#include "platform/base/FileStamp.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;

// Spreads the bits of the final state, so that inputs differing little give values that differ
// widely.
uint64_t Finish(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return h;
}

// The file's size, or nothing when it is not a readable file.
bool HostSize(const std::string& host, bool& exists, uint64_t& size)
{
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
        exists = false;
        size = 0;
        // A missing file is a valid answer (true, with exists false). Other stat errors, and
        // anything but a regular file, return false.
        return errno == ENOENT || errno == ENOTDIR;
    }
    exists = true;
    size = static_cast<uint64_t>(st.st_size);
    return S_ISREG(st.st_mode);
}

// Hashes the whole file; false when it cannot be read.
bool HashHostFile(const std::string& host, ContentHash& content)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // An interrupted read is repeated; any other error ends the loop with ok false, and 0 is
        // the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        content.Add(std::string_view(block.data(), static_cast<size_t>(n)));
    }
    ::close(fd);
    return ok;
}

// Hold this for every use of the map returned by Notes().
std::mutex& NotesMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, FileStamp>& Notes()
{
    static std::unordered_map<std::string, FileStamp> notes;
    return notes;
}

}  // namespace

void ContentHash::Mix(uint64_t word)
{
    // The old state enters each step, so the order of the words matters.
    state_ = (state_ ^ word) * kMultiplier;
    state_ ^= state_ >> 31;
}

// The result does not depend on how the bytes are split. The low three bits of length_ count the
// bytes waiting in carry_: after "abc" it holds 3, the next piece "defgh12" puts "d" at shift 24,
// completes the word with "h", and leaves "12" waiting at length 10.
void ContentHash::Add(std::string_view bytes)
{
    size_t i = 0;
    // First the word left unfinished by the piece before.
    while (i < bytes.size() && (length_ & 7) != 0) {
        carry_ |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (length_ & 7));
        ++i;
        if ((++length_ & 7) == 0) {
            Mix(carry_);
            carry_ = 0;
        }
    }
    static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
    const size_t wordsFrom = i;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        Mix(word);
    }
    // Only whole words are added here, so the low three bits stay as they were and the tail below
    // starts at the right shift.
    length_ += i - wordsFrom;
    for (; i < bytes.size(); ++i) {
        carry_ |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (length_ & 7));
        ++length_;
    }
}

uint64_t ContentHash::Value() const
{
    // The state is left unchanged, so more bytes may be added afterwards. The length separates
    // contents with equal carry, such as "a" and "a" followed by a zero byte.
    return Finish((state_ ^ carry_ ^ (length_ * 0x9E3779B97F4A7C15ull)) * kMultiplier);
}

FileStamp StampOf(const ContentHash& content)
{
    FileStamp stamp;
    stamp.known = true;
    stamp.exists = true;
    stamp.content = content;
    return stamp;
}

FileStamp StampFileNow(std::wstring_view devicePath)
{
    FileStamp stamp;
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return stamp;
    bool exists = false;
    uint64_t size = 0;
    if (!HostSize(*host, exists, size))
        return stamp;
    stamp.known = true;
    stamp.exists = exists;
    // A file that exists but cannot be read gives an unknown stamp, not one of partial content.
    if (exists && !HashHostFile(*host, stamp.content))
        stamp.known = false;
    return stamp;
}

bool FileSizeAsStamped(std::wstring_view devicePath, const FileStamp& stamp)
{
    if (!stamp.known)
        return true;
    const auto host = ResolveHostPath(devicePath);
    bool exists = false;
    uint64_t size = 0;
    if (!host || !HostSize(*host, exists, size))
        return false;
    // If both say the file is missing there is no size to compare.
    return exists == stamp.exists && (!exists || size == stamp.content.Length());
}

bool FileStillAsStamped(std::wstring_view devicePath, const FileStamp& stamp)
{
    if (!stamp.known)
        return true;
    // This spares reading a file whose size or existence already differs; one that cannot be
    // examined counts as changed.
    if (!FileSizeAsStamped(devicePath, stamp))
        return false;
    if (!stamp.exists)
        return true;
    ContentHash now;
    return HashHostFile(*ResolveHostPath(devicePath), now) && now == stamp.content;
}

FileResult ChangedSinceRead(std::wstring_view devicePath)
{
    FileResult r;
    r.ok = false;
    r.error = ERROR_FILE_INVALID;
    r.message = std::wstring(devicePath) + L": "
                + LoadStringOr(8620, L"another program changed it since it was read; it was not overwritten");
    // The error goes both into the result and into the thread's last error, so either way of
    // checking sees it.
    SetLastError(r.error);
    return r;
}

void NoteFileRead(std::wstring_view devicePath, std::string_view bytes)
{
    ContentHash content;
    content.Add(bytes);
    NoteFileRead(devicePath, content);
}

void NoteFileRead(std::wstring_view devicePath, const ContentHash& content)
{
    // The path is resolved before the lock is taken, which keeps file system work out of the
    // locked part.
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return;
    std::lock_guard lock(NotesMutex());
    Notes()[*host] = StampOf(content);
}

void ForgetFileRead(std::wstring_view devicePath)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return;
    std::lock_guard lock(NotesMutex());
    Notes().erase(*host);
}

void NoteFileAbsent(std::wstring_view devicePath)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return;
    std::lock_guard lock(NotesMutex());
    // Unlike having no note, this is a known stamp, so a file that appears later counts as a
    // change.
    Notes()[*host] = FileStamp{.known = true, .exists = false, .content = {}};
}

FileStamp NotedStamp(std::wstring_view devicePath)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return {};
    std::lock_guard lock(NotesMutex());
    const auto it = Notes().find(*host);
    return it == Notes().end() ? FileStamp{} : it->second;
}

void RenewNote(std::wstring_view devicePath, const FileStamp& stamp)
{
    const auto host = ResolveHostPath(devicePath);
    if (!host)
        return;
    std::lock_guard lock(NotesMutex());
    // A file without a note gets none here, so writing alone does not start the tracking.
    if (auto it = Notes().find(*host); it != Notes().end())
        it->second = stamp;
}
