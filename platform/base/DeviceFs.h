// The device file system: wide, backslash-separated device paths mapped below one
// host folder, the device root. Every path is rooted (the device has no current
// folder), so "Application Data\x" is "\Application Data\x". Each component is
// matched against existing entries without regard to case (an exact match wins),
// before opening and before creating; a new name keeps the case given. Names
// ending in ':' ("COM5:") are devices and are refused here.
//
// Failures set the thread's last error (WinTypes.h) as the device does.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Chooses the host folder of the device root and creates it together with
// "\Application Data" and the program folder. Without a call, the first use
// picks $PELAGOR_DEVICE_ROOT, else $XDG_DATA_HOME/Pelagor/device (or
// ~/.local/share/Pelagor/device).
// Returns false (last error set) when the folder cannot be created.
bool SetDeviceRoot(const std::string& hostPath);
std::string DeviceRoot();

// Device paths of the program: "\Program Files\Pelagor" and its "Pelagor.exe".
std::wstring ProgramFolder();
std::wstring ModulePath();

// "a/b\\c\\" -> "\a\b\c"; "." dropped, ".." goes up but never above the root.
std::wstring NormalizeDevicePath(std::wstring_view devicePath);
// A name the device treats as a driver or port ("COM5:", "\$device\COM5:").
bool IsDeviceName(std::wstring_view devicePath);
// Folder part and last component of a device path ("\a\b.txt" -> "\a", "b.txt").
std::wstring DeviceParent(std::wstring_view devicePath);
std::wstring DeviceFileName(std::wstring_view devicePath);

// Host path of a device path: existing components resolved case-insensitively,
// missing ones kept as given. nullopt (last error set) for device names.
std::optional<std::string> ResolveHostPath(std::wstring_view devicePath);

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// INVALID_FILE_ATTRIBUTES (0xFFFFFFFF) when the path does not exist.
DWORD GetFileAttributesW(std::wstring_view devicePath);
// Only FILE_ATTRIBUTE_READONLY is acted upon: it clears the write permission bits,
// and this layer then refuses to change the file (or the folder's entries) for
// every user, root included.
BOOL SetFileAttributesW(std::wstring_view devicePath, DWORD attributes);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};
BOOL GetFileAttributesExW(std::wstring_view devicePath, GET_FILEEX_INFO_LEVELS level, WIN32_FILE_ATTRIBUTE_DATA* out);

// Win32 semantics: CreateDirectoryW fails with ERROR_ALREADY_EXISTS when the name
// exists and ERROR_PATH_NOT_FOUND without the parent; MoveFileW does not replace
// an existing target; RemoveDirectoryW only removes an empty folder.
BOOL CreateDirectoryW(std::wstring_view devicePath, const void* securityAttributes = nullptr);
BOOL DeleteFileW(std::wstring_view devicePath);
BOOL MoveFileW(std::wstring_view from, std::wstring_view to);
BOOL RemoveDirectoryW(std::wstring_view devicePath);

// Creation and write times are seconds since 1970-01-01 UTC.
struct FileEntry {
    std::wstring name;
    DWORD attributes = 0;
    uint64_t size = 0;
    int64_t creationTime = 0;
    int64_t writeTime = 0;
};
// Entries of a device folder whose names match pattern ('*' and '?', without
// regard to case; "*.*" matches every name), sorted by name, without "." and "..".
// Host names that are not valid UTF-8 are not listed. Empty when the folder is missing.
std::vector<FileEntry> FindFiles(std::wstring_view deviceFolder, std::wstring_view pattern = L"*");
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);

// Creation time: the file system's birth time where it has one, else the
// modification time, unless a test set it below.
std::optional<FileEntry> GetFileEntry(std::wstring_view devicePath);
void SetCreationTimeForTest(std::wstring_view devicePath, int64_t unixSeconds);

// Whole file into out. Fails (ERROR_NOT_ENOUGH_MEMORY) for files above maxBytes.
bool ReadWholeFile(std::wstring_view devicePath, std::string& out, uint64_t maxBytes = UINT64_MAX);

struct CFileStatus {
    uint64_t m_size = 0;
    int64_t m_ctime = 0;  // creation, seconds since 1970 UTC
    int64_t m_mtime = 0;  // last write
    DWORD m_attribute = 0;
    std::wstring m_szFullName;
};

// MFC-style file. Reads and writes go straight to the descriptor (no user-space
// buffer), so Write's result is final. Failures never throw: they return
// false/0 and set GetLastError().
class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,   // accepted, no effect
        typeBinary = 0x8000, // accepted, no effect
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // modeCreate truncates unless modeNoTruncate; without modeCreate a missing file
    // fails. A share-deny mode fails with ERROR_SHARING_VIOLATION while another
    // open of the file exists, and other opens fail while it is held.
    bool Open(std::wstring_view devicePath, UINT flags, DWORD* error = nullptr);
    bool IsOpen() const { return fd_ >= 0; }

    // Bytes read (0 at the end or on failure; then GetLastError() != 0).
    UINT Read(void* buffer, UINT count);
    // Writes all of count or fails.
    bool Write(const void* buffer, UINT count);
    // New position, or -1 on failure.
    int64_t Seek(int64_t offset, SeekPosition from);
    int64_t SeekToEnd();
    void SeekToBegin();
    uint64_t GetLength() const;
    uint64_t GetPosition() const;
    bool SetLength(uint64_t length);
    // Pushes written data to the disk (fsync).
    bool Flush();
    void Close();

    const std::wstring& GetFilePath() const { return path_; }
    bool GetStatus(CFileStatus& status) const;
    static bool GetStatus(std::wstring_view devicePath, CFileStatus& status);
    static bool Remove(std::wstring_view devicePath, DWORD* error = nullptr);
    static bool Rename(std::wstring_view from, std::wstring_view to, DWORD* error = nullptr);

private:
    int fd_ = -1;
    std::wstring path_;
    std::string hostPath_;
};
