/*
 * Exercises the device file layer from both sides: tests act through device paths and inspect the
 * host folder, or seed the host folder and look at it through device paths. Tests that touch files
 * first build a TempDeviceRoot, which gives each an empty tree, while the default-root test does
 * its work in a separate process. Failures are reported through GetLastError, so an error check
 * must follow the failing call before another device call can change the value. Paths are often
 * spelled in a different case from the stored name, because lookup without regard to case is
 * expected of every operation tried that way.
 */
#include "platform/base/DeviceFs.h"
#include "platform/base/DeviceStdio.h"
#include "platform/base/IoFaults.h"
#include "platform/base/SafeWrite.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// read the test goes on with whatever bytes holds.
std::string ReadDevice(std::wstring_view path)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << "error " << GetLastError();
    return bytes;
}

// True when both the open and the write succeed; a failed open skips the write. The default flags
// replace existing content.
bool WriteDevice(std::wstring_view path, const std::string& bytes, UINT flags = CFile::modeCreate | CFile::modeWrite)
{
    CFile f;
    return f.Open(path, flags) && f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Keeps the order of the entries, so comparing the result also checks the sorting.
std::vector<std::wstring> Names(const std::vector<FileEntry>& entries)
{
    std::vector<std::wstring> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

TEST(DeviceRoot, FirstUseCreatesStandardFoldersAndProgramPaths)
{
    TempDeviceRoot root;
    // The test has created nothing itself, so the folder must come from setting up the root.
    // Comparing with equality also rules out extra attribute bits.
    EXPECT_EQ(GetFileAttributesW(L"\\Application Data"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(ProgramFolder(), L"\\Program Files\\Pelagor");
    EXPECT_EQ(ModulePath(), L"\\Program Files\\Pelagor\\Pelagor.exe");
    EXPECT_EQ(GetFileAttributesW(ProgramFolder()), FILE_ATTRIBUTE_DIRECTORY);
    // The result is an optional, and an empty one never equals a string, so this also checks that
    // the path resolved.
    EXPECT_EQ(ResolveHostPath(L"\\"), root.Host());
}

TEST(DevicePaths, NormalisedAndAlwaysRooted)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    // For example, in \a\.\b\..\c the dot is dropped and the double dot removes b, leaving \a\c.
    // Forward slashes count as separators, repeated and trailing separators vanish, and an empty
    // path means the root.
    const Case cases[] = {
        {L"Application Data\\PLProject\\PLProject.plp", L"\\Application Data\\PLProject\\PLProject.plp"},
        {L"\\a//b\\\\c\\", L"\\a\\b\\c"},
        {L"\\a\\.\\b\\..\\c", L"\\a\\c"},
        {L"\\..\\..\\etc\\passwd", L"\\etc\\passwd"},  // never above the root
        {L"", L"\\"},
        {L"\\", L"\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDevicePath(c.in), c.out) << testing::PrintToString(std::wstring(c.in));
    EXPECT_EQ(DeviceParent(L"\\a\\b.txt"), L"\\a");
    EXPECT_EQ(DeviceParent(L"\\b.txt"), L"\\");
    EXPECT_EQ(DeviceFileName(L"\\a\\b.txt"), L"b.txt");

    // The checks above work on the text of a path alone; resolving needs a root to place the
    // result under.
    TempDeviceRoot root;
    EXPECT_EQ(ResolveHostPath(L"..\\..\\x"), root.HostOf("x"));
    // Port names must be recognised with and without the $device prefix and have no host path, so
    // opening one as a file fails.
    for (const wchar_t* device : {L"COM5:", L"\\$device\\COM5:", L"PCO1:"}) {
        EXPECT_TRUE(IsDeviceName(device));
        EXPECT_FALSE(ResolveHostPath(device).has_value());
        CFile f;
        EXPECT_FALSE(f.Open(device, CFile::modeRead));
    }
    EXPECT_FALSE(IsDeviceName(L"\\Application Data\\a.txt"));
    // Wildcards and a colon inside a folder name make a path unresolvable.
    for (const wchar_t* invalid : {L"\\a*b.txt", L"\\a?.txt", L"\\a:b\\c"})
        EXPECT_FALSE(ResolveHostPath(invalid).has_value()) << testing::PrintToString(std::wstring(invalid));
}

TEST(DevicePaths, ExistingNamesResolveWithoutRegardToCase)
{
    TempDeviceRoot root;
    // Written on the host side, so the stored spelling is known exactly and does not depend on the
    // code under test.
    root.WriteHost("Application Data/PLProject/Job1.PLP", "job");
    root.WriteHost("Application Data/测量项目A/点位.Dat", "pts");

    for (const wchar_t* path : {L"\\application data\\plproject\\JOB1.plp", L"APPLICATION DATA\\PLPROJECT\\job1.PLP",
                                L"\\Application Data/PLProject/Job1.PLP"}) {
        EXPECT_EQ(ResolveHostPath(path), root.HostOf("Application Data/PLProject/Job1.PLP"))
            << testing::PrintToString(std::wstring(path));
        EXPECT_EQ(ReadDevice(path), "job");
    }
    // The Latin letters differ in case here, while the Chinese characters must match exactly
    // between the wide path and the UTF-8 host name.
    EXPECT_EQ(ReadDevice(L"\\APPLICATION DATA\\测量项目a\\点位.dat"), "pts");
    EXPECT_EQ(GetFileAttributesW(L"\\application data\\测量项目a"), FILE_ATTRIBUTE_DIRECTORY);

    // Missing tail components keep the case given, below the resolved part.
    EXPECT_EQ(ResolveHostPath(L"\\APPLICATION DATA\\New\\X.txt"), root.HostOf("Application Data/New/X.txt"));
}

TEST(DevicePaths, CreateMatchesExistingNamesAndNewNamesKeepTheirCase)
{
    TempDeviceRoot root;
    // The parent is spelled in the wrong case, yet the new folder must land in the existing
    // Application Data and not in a second one beside it.
    ASSERT_TRUE(CreateDirectoryW(L"\\application data\\Data"));
    EXPECT_EQ(GetFileAttributesW(L"\\Application Data\\DATA"), FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(WriteDevice(L"\\APPLICATION DATA\\data\\Job1.PLP", "first"));
    ASSERT_TRUE(WriteDevice(L"\\Application Data\\Data\\job1.plp", "second"));  // same file, not a second one

    // Listings reveal duplicates that a read by name would hide: one entry, in the spelling of its
    // first creation, means the later opens found the existing names.
    EXPECT_EQ(Names(FindFiles(L"\\Application Data")), std::vector<std::wstring>{L"Data"});
    EXPECT_EQ(Names(FindFiles(L"\\Application Data\\Data")), std::vector<std::wstring>{L"Job1.PLP"});
    EXPECT_EQ(root.ReadHost("Application Data/Data/Job1.PLP"), "second");
}

TEST(DevicePaths, ExactSpellingWinsAmongNamesDifferingInCase)
{
    TempDeviceRoot root;
    // Needs a host file system that tells case apart, otherwise the second write would replace the
    // first.
    root.WriteHost("Application Data/a.txt", "lower");
    root.WriteHost("Application Data/A.TXT", "upper");
    EXPECT_EQ(ReadDevice(L"\\Application Data\\a.txt"), "lower");
    EXPECT_EQ(ReadDevice(L"\\Application Data\\A.TXT"), "upper");
    // Neither spelling exact: the same one every time.
    const std::string first = ReadDevice(L"\\Application Data\\A.txt");
    // Which of the two files is chosen is left open; what counts is that two different inexact
    // spellings agree.
    EXPECT_EQ(ReadDevice(L"\\Application Data\\a.TXT"), first);
}

TEST(DeviceFiles, AttributesSizesAndFolderOperations)
{
    TempDeviceRoot root;
    // Clears any earlier error, so that the check for a nonzero error below cannot pass on a
    // leftover value.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(L"\\nothing\\here.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);

    ASSERT_TRUE(WriteDevice(L"\\Application Data\\big.bin", "x"));
    // The size is chosen to exceed 32 bits: 5,000,000,000 is 1 * 4,294,967,296 + 705,032,704, so
    // the high half must be 1 and a truncated size would be noticed.
    ASSERT_EQ(truncate(root.HostOf("Application Data/big.bin").c_str(), 5'000'000'000LL), 0);  // sparse
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(L"\\application data\\BIG.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, 5'000'000'000ULL);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);

    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryW(L"\\Application Data"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // One call creates one level; a missing parent is an error and is not created on the way.
    EXPECT_FALSE(CreateDirectoryW(L"\\No\\Parent"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    ASSERT_TRUE(CreateDirectoryW(L"\\Proj"));
    ASSERT_TRUE(WriteDevice(L"\\Proj\\a.txt", "a"));
    EXPECT_FALSE(RemoveDirectoryW(L"\\proj"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileW(L"\\proj"));  // a folder is not a file

    ASSERT_TRUE(WriteDevice(L"\\Proj\\b.txt", "b"));
    // B.TXT names the existing b.txt once case is ignored, so the target counts as taken.
    EXPECT_FALSE(MoveFileW(L"\\Proj\\a.txt", L"\\proj\\B.TXT"));  // never replaces
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Source and target match the same entry here, so the check for an existing target has to let
    // a file be renamed onto itself.
    EXPECT_TRUE(MoveFileW(L"\\Proj\\a.txt", L"\\proj\\A.Txt"));  // only the case changes
    EXPECT_EQ(Names(FindFiles(L"\\Proj")), (std::vector<std::wstring>{L"A.Txt", L"b.txt"}));
    EXPECT_TRUE(CFile::Rename(L"\\proj\\a.txt", L"\\Proj\\c.txt"));
    EXPECT_EQ(ReadDevice(L"\\Proj\\C.TXT"), "a");

    EXPECT_TRUE(DeleteFileW(L"\\PROJ\\B.txt"));
    // The folder still exists and the file is gone, which is why the error is file not found and
    // not path not found.
    EXPECT_FALSE(DeleteFileW(L"\\Proj\\b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(CFile::Remove(L"\\Proj\\c.txt"));
    // Works now because the last file has just been removed; the same call failed above while the
    // folder had content.
    EXPECT_TRUE(RemoveDirectoryW(L"\\PROJ"));
    EXPECT_EQ(GetFileAttributesW(L"\\Proj"), INVALID_FILE_ATTRIBUTES);
}

TEST(DeviceFiles, ListingIsSortedFilteredAndSkipsUnreadableNames)
{
    TempDeviceRoot root;
    // The contents have different lengths, so the size check below can tell the entries apart.
    root.WriteHost("Data/b.Sog", "22");
    root.WriteHost("Data/A.SOG", "1");
    root.WriteHost("Data/c.dat", "333");
    root.WriteHost("Data/noext", "");
    root.WriteHost("Data/Sub/x", "");
    root.WriteHost("Data/bad\xFFname.sog", "");  // not UTF-8: not listed

    const auto all = FindFiles(L"\\data", L"*.*");
    // The pattern *.* also takes names without a dot, such as noext and Sub. The order ignores
    // case: by character code, Sub would come before b.Sog, because capitals precede small
    // letters.
    EXPECT_EQ(Names(all), (std::vector<std::wstring>{L"A.SOG", L"b.Sog", L"c.dat", L"noext", L"Sub"}));
    EXPECT_EQ(all[2].size, 3u);
    EXPECT_EQ(all[4].attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(Names(FindFiles(L"\\Data", L"*.sog")), (std::vector<std::wstring>{L"A.SOG", L"b.Sog"}));
    EXPECT_EQ(Names(FindFiles(L"\\Data", L"?.DAT")), std::vector<std::wstring>{L"c.dat"});
    EXPECT_TRUE(FindFiles(L"\\Missing").empty());

    struct Match {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    // A star may match nothing, as in a*b*c against abc, and a question mark takes exactly one
    // character, so ? fails on ab. An empty pattern does not match x, while a lone star matches
    // even an empty name.
    const Match matches[] = {
        {L"Job1.PLP", L"*.plp", true}, {L"Job1.PLP", L"job?.*", true}, {L"a.b.c", L"*.c", true},
        {L"abc", L"a*b*c", true},       {L"abc", L"a*d", false},       {L"测量.dat", L"测*.DAT", true},
        {L"x", L"", false},             {L"", L"*", true},             {L"ab", L"?", false},
    };
    for (const auto& m : matches)
        EXPECT_EQ(MatchesWildcard(m.name, m.pattern), m.matches)
            << testing::PrintToString(std::wstring(m.name)) << " " << testing::PrintToString(std::wstring(m.pattern));
}

TEST(DeviceFiles, CreationTimeComesFromTheFileSystemOrTheTestHook)
{
    TempDeviceRoot root;
    const int64_t before = std::time(nullptr);
    ASSERT_TRUE(WriteDevice(L"\\f.txt", "x"));
    auto entry = GetFileEntry(L"\\F.TXT");
    ASSERT_TRUE(entry.has_value());
    // Two seconds of slack on either side allow for the file system's clock and rounding differing
    // from time().
    EXPECT_GE(entry->creationTime, before - 2);
    EXPECT_LE(entry->creationTime, std::time(nullptr) + 2);

    // Set under one spelling and then read through GetStatus under another and through a listing,
    // so each of these routes must honour the hook.
    SetCreationTimeForTest(L"\\f.txt", 1'000'000'000);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(L"\\F.txt", status));
    EXPECT_EQ(status.m_ctime, 1'000'000'000);
    EXPECT_EQ(status.m_size, 1u);
    EXPECT_EQ(FindFiles(L"\\", L"f.txt").at(0).creationTime, 1'000'000'000);
    ASSERT_TRUE(MoveFileW(L"\\f.txt", L"\\g.txt"));
    EXPECT_EQ(GetFileEntry(L"\\g.txt")->creationTime, 1'000'000'000);  // a rename keeps it
}

TEST(CFileModes, OpenModesBehaveAsOnTheDevice)
{
    TempDeviceRoot root;
    const std::wstring path = L"\\Application Data\\log.txt";
    ASSERT_TRUE(WriteDevice(path, "old content"));

    {  // modeWrite alone keeps the content; SeekToEnd appends
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeWrite));
        // The old content is 11 bytes long, so appending starts at 11 and the file ends up with
        // 13.
        EXPECT_EQ(f.SeekToEnd(), 11);
        ASSERT_TRUE(f.Write("+1", 2));
    }
    EXPECT_EQ(ReadDevice(path), "old content+1");
    {
        CFile f;
        // modeNoTruncate overrides the emptying that modeCreate does by itself, so all 13 bytes
        // must still be there.
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(f.GetLength(), 13u);
        char buf[3] = {};
        EXPECT_EQ(f.Read(buf, 3), 3u);
        EXPECT_EQ(std::string(buf, 3), "old");
        EXPECT_EQ(f.GetPosition(), 3u);
        // Two bytes before the end of 13 is position 11, which leaves 2 bytes for a read that asks
        // for 3, and 0 for the next one.
        EXPECT_EQ(f.Seek(-2, CFile::end), 11);
        EXPECT_EQ(f.Read(buf, 3), 2u);
        EXPECT_EQ(f.Read(buf, 3), 0u);  // end of file
        // A read at the end returns 0 just as a failing one might, so the clear error value is
        // what tells them apart.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_TRUE(f.Flush());
    }
    // Shorter than the 13 bytes it replaces, so a missing truncation would leave an old tail
    // behind.
    ASSERT_TRUE(WriteDevice(path, "new", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    EXPECT_EQ(ReadDevice(path), "new");

    struct Failing {
        const wchar_t* path;
        UINT flags;
        DWORD error;
    };
    // A missing file and a missing folder give different errors, modeWrite without modeCreate does
    // not create a file, and a folder cannot be opened as a file.
    const Failing failing[] = {
        {L"\\missing.txt", CFile::modeRead, ERROR_FILE_NOT_FOUND},
        {L"\\missing.txt", CFile::modeWrite, ERROR_FILE_NOT_FOUND},
        {L"\\No Folder\\x.txt", CFile::modeCreate | CFile::modeWrite, ERROR_PATH_NOT_FOUND},
        {L"\\Application Data", CFile::modeRead, ERROR_ACCESS_DENIED},
    };
    // The error must arrive both through the out parameter and through GetLastError, and the
    // object must stay closed.
    for (const auto& c : failing) {
        CFile f;
        DWORD error = 0;
        EXPECT_FALSE(f.Open(c.path, c.flags, &error)) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(error, c.error) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(f.IsOpen());
    }
    CFile closed;
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CFileModes, ExclusiveOpenRefusesOthersWithoutTouchingTheFile)
{
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDevice(L"\\lock.dat", "keep"));
    CFile owner;
    ASSERT_TRUE(owner.Open(L"\\lock.dat", CFile::modeReadWrite | CFile::shareExclusive));
    CFile other;
    DWORD error = 0;
    // Sharing has to be checked before modeCreate empties the file; in the other order the refused
    // open would already have destroyed the owner's data.
    EXPECT_FALSE(other.Open(L"\\LOCK.dat", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(root.ReadHost("lock.dat"), "keep");  // the refused create did not truncate
    owner.Close();
    EXPECT_TRUE(other.Open(L"\\lock.dat", CFile::modeRead));
    CFile exclusive;
    // Exclusion works in the other direction too: other still has the file open for plain reading,
    // so an exclusive open is refused.
    EXPECT_FALSE(exclusive.Open(L"\\lock.dat", CFile::modeRead | CFile::shareExclusive, &error));
    EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
}

TEST(CFileModes, WriteFailuresAreReported)
{
    TempDeviceRoot root;
    CFile f;
    ASSERT_TRUE(f.Open(L"\\full.bin", CFile::modeCreate | CFile::modeWrite));
    // Created after the file is open, so the fault must also reach handles that already exist.
    IoFaultInjector faults;
    // The write of 10 bytes crosses this limit of 5, so it must fail as a whole even if some bytes
    // went out.
    faults.FailAtByte(5);
    EXPECT_FALSE(f.Write("0123456789", 10));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    faults.FailFsync();
    EXPECT_FALSE(f.Flush());
}

TEST(DeviceStdio, WideNameStreamsReadWriteAndReportFailures)
{
    TempDeviceRoot root;
    FILE* out = _wfopen(L"\\Application Data\\点.txt", L"wt");
    ASSERT_NE(out, nullptr);
    std::fputs("line 1\nline 2\n", out);
    ASSERT_EQ(std::fclose(out), 0);

    FILE* in = _wfopen(L"\\APPLICATION DATA\\点.TXT", L"rb");
    ASSERT_NE(in, nullptr);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "line 1\n");
    EXPECT_EQ(std::fseek(in, 0, SEEK_END), 0);
    // Two lines of 7 bytes make 14, so the t in the write mode must not have turned line feeds
    // into carriage return pairs.
    EXPECT_EQ(std::ftell(in), 14);
    std::fclose(in);

    FILE* append = _wfopen(L"\\Application Data\\点.txt", L"a");
    ASSERT_NE(append, nullptr);
    std::fputs("line 3\n", append);
    std::fclose(append);
    EXPECT_EQ(root.ReadHost("Application Data/点.txt"), "line 1\nline 2\nline 3\n");

    EXPECT_EQ(_wfopen(L"\\missing.txt", L"rb"), nullptr);
    // An unknown mode gives a null stream, just like a missing file.
    EXPECT_EQ(_wfopen(L"\\x.txt", L"q"), nullptr);

    FILE* failing = _wfopen(L"\\full.txt", L"wb");
    ASSERT_NE(failing, nullptr);
    {
        // The inner scope ends the injector's life before the stream is closed.
        IoFaultInjector faults;
        faults.FailAtByte(3);
        std::fputs("more than three bytes", failing);
        // The stream may buffer the 21 bytes, so fputs is not checked; the failure has to show by
        // the time the buffer is flushed.
        EXPECT_NE(std::fflush(failing), 0);
        EXPECT_TRUE(std::ferror(failing));
    }
    std::fclose(failing);
}

TEST(DeviceFiles, ReadWholeFileRefusesFilesAboveTheLimit)
{
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDevice(L"\\a.bin", std::string(1000, 'z')));
    std::string bytes;
    // The limit is inclusive: 1000 bytes are refused with a limit of 999 and accepted with 1000.
    EXPECT_FALSE(ReadWholeFile(L"\\a.bin", bytes, 999));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(ReadWholeFile(L"\\a.bin", bytes, 1000));
    EXPECT_EQ(bytes.size(), 1000u);
    // The buffer still holds 1000 bytes from the read above, so a failed read must clear it and
    // not leave old data for the caller.
    EXPECT_FALSE(ReadWholeFile(L"\\none.bin", bytes));
    EXPECT_TRUE(bytes.empty());
}

} // namespace

namespace {

// Sets the access and modification times back by the given seconds, so that a folder just written
// looks long unchanged. Returns void because ASSERT needs that, so a failure here does not stop
// the calling test.
void AgeHostFolder(const std::string& hostFolder, int seconds)
{
    const timespec old[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, hostFolder.c_str(), old, 0), 0);
}

// Case-insensitive lookups keep an index of unchanged folders; any change to the
// folder, by this program or another, must show at once.
TEST(DevicePaths, CaseMismatchLookupsSeeLaterChangesToTheFolder)
{
    TempDeviceRoot root;
    root.WriteHost("Tiles/Tile1.JPG", "1");
    // A folder changed an hour ago counts as settled, which lets the lookups below use an index.
    AgeHostFolder(root.HostOf("Tiles"), 3600);
    EXPECT_EQ(GetFileAttributesW(L"\\tiles\\tile1.jpg"), FILE_ATTRIBUTE_ARCHIVE);
    // This miss matters as much as the hit above: the absence of tile2 must not be remembered once
    // the file appears.
    EXPECT_EQ(GetFileAttributesW(L"\\tiles\\tile2.jpg"), INVALID_FILE_ATTRIBUTES);

    // Goes past the device functions, so they have to notice the change from the folder itself.
    root.WriteHost("Tiles/Tile2.JPG", "2");  // another program adds a tile
    EXPECT_EQ(GetFileAttributesW(L"\\tiles\\tile2.jpg"), FILE_ATTRIBUTE_ARCHIVE);
    // The folder looks old again but with a time other than the first, so an index built for the
    // earlier time must not be taken as current.
    AgeHostFolder(root.HostOf("Tiles"), 1800);
    EXPECT_EQ(GetFileAttributesW(L"\\TILES\\TILE2.JPG"), FILE_ATTRIBUTE_ARCHIVE);

    // Changes made through the device functions must show too: a deleted name stops resolving, and
    // a renamed file is found under its new name alone.
    ASSERT_TRUE(DeleteFileW(L"\\tiles\\TILE1.jpg"));
    EXPECT_EQ(GetFileAttributesW(L"\\tiles\\tile1.jpg"), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileW(L"\\tiles\\tile2.jpg", L"\\Tiles\\Renamed.jpg"));
    EXPECT_EQ(GetFileAttributesW(L"\\tiles\\tile2.jpg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadDevice(L"\\TILES\\RENAMED.JPG"), "2");
}

} // namespace

namespace {

// Runs in a fresh process (threadsafe death-test style re-executes the binary),
// where no test has chosen a root yet.
TEST(DeviceRootDeathTest, DefaultRootIsBelowTheUsersDataFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The re-executed child runs this line as well and gets a folder of its own, which is why both
    // the child and the parent remove one.
    char pattern[] = "/tmp/pelagor-xdg-XXXXXX";
    const std::string xdg = mkdtemp(pattern);
    // The child's verdict comes back as its exit code, 0 when every condition held. The variable
    // is set before the first DeviceRoot call, because the default is worked out from it.
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", xdg.c_str(), 1);
            const bool ok = DeviceRoot() == xdg + "/Pelagor/device"
                            && GetFileAttributesW(L"\\Application Data") == FILE_ATTRIBUTE_DIRECTORY
                            && GetFileAttributesW(ProgramFolder()) == FILE_ATTRIBUTE_DIRECTORY;
            std::filesystem::remove_all(xdg);  // this process's own folder
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(xdg);
}

} // namespace

namespace {

// The read-only attribute holds for every user, root included, as on the device.
TEST(DeviceFiles, ReadOnlyFilesAndFoldersRefuseChanges)
{
    TempDeviceRoot root;
    // The folder and its file have to be made before the attribute is set, since creating them
    // later would be refused.
    ASSERT_TRUE(CreateDirectoryW(L"\\Locked"));
    ASSERT_TRUE(WriteDevice(L"\\Locked\\old.txt", "old"));
    ASSERT_TRUE(WriteDevice(L"\\ro.txt", "keep"));

    ASSERT_TRUE(SetFileAttributesW(L"\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // Only the read-only bit was passed in, yet the file still reports the archive bit beside it.
    EXPECT_EQ(GetFileAttributesW(L"\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    CFile f;
    DWORD error = 0;
    // modeCreate would empty the file, so the refusal must come before any truncation. The calls
    // that follow try the other ways to change it, and the final read shows the content is intact.
    EXPECT_FALSE(f.Open(L"\\ro.txt", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(f.Open(L"\\ro.txt", CFile::modeWrite, &error));
    EXPECT_FALSE(SafeWriteFile(L"\\ro.txt", "new"));
    EXPECT_FALSE(AppendRecord(L"\\ro.txt", "more\r\n"));
    EXPECT_EQ(_wfopen(L"\\ro.txt", L"a"), nullptr);
    EXPECT_FALSE(DeleteFileW(L"\\ro.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadDevice(L"\\ro.txt"), "keep");  // reading is fine

    // On a folder the attribute protects its entries: old.txt is not read-only itself, yet
    // replacing, deleting or moving it is refused, as is adding a file or subfolder.
    ASSERT_TRUE(SetFileAttributesW(L"\\Locked", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(f.Open(L"\\Locked\\new.txt", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // The result carries its own error code next to the success test, so this check does not
    // depend on GetLastError.
    const FileResult result = SafeWriteFile(L"\\Locked\\old.txt", "new");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(L"\\Locked\\old.txt"));
    EXPECT_FALSE(MoveFileW(L"\\Locked\\old.txt", L"\\moved.txt"));
    EXPECT_FALSE(CreateDirectoryW(L"\\Locked\\Sub"));
    EXPECT_EQ(ReadDevice(L"\\Locked\\old.txt"), "old");

    // Clearing the attribute makes the same replace and delete succeed, which shows that the
    // attribute alone caused the refusals.
    ASSERT_TRUE(SetFileAttributesW(L"\\Locked", 0));
    EXPECT_TRUE(SafeWriteFile(L"\\Locked\\old.txt", "new"));
    EXPECT_TRUE(DeleteFileW(L"\\Locked\\old.txt"));
}

} // namespace
