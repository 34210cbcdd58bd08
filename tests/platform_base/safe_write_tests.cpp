/*
 * Exercises whole-file replacement, piecewise replacement and record appending while disk
 * operations are made to fail on purpose. A test sets up a temporary device root, arms an
 * IoFaultInjector, performs the write, then compares the result object with the bytes left on the
 * host. Replacement must leave either the complete old file or the complete new one, while an
 * append that fails must restore the earlier contents. A sync failure after the data is in place
 * counts as success with a warning. Faults last as long as the injector object, so its scope
 * decides which calls they hit.
 */
#include "platform/base/SafeWrite.h"

#include "platform/base/IoFaults.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::wstring kPath = L"\\Application Data\\PelagorSystem";
const std::string kOld = "[Zone]114\r\n[Datum]WGS84\r\n";
const std::string kNew = "[Zone]117\r\n[Datum]CGCS2000\r\n[Name]测量\r\n";

// Host names in the folder of kPath: a failed rewrite must leave no temporary file.
std::vector<std::wstring> FolderNames()
{
    std::vector<std::wstring> names;
    for (const auto& e : FindFiles(L"\\Application Data"))
        names.push_back(e.name);
    return names;
}

TEST(SafeWriteFile, ReplacesTheFile)
{
    TempDeviceRoot root;
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    // The second write spells the path in another case, yet must replace the first file and keep
    // its original spelling; otherwise the folder would list two names.
    ASSERT_TRUE(SafeWriteFile(L"\\APPLICATION DATA\\pelagorsystem", kNew));  // same file, whatever the case
    EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), kNew);
    EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"});
}

TEST(SafeWriteFile, FailureAtEveryByteLeavesTheOldFile)
{
    TempDeviceRoot root;
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    // Offsets run from 0, where nothing is written, to size - 1, where just the last byte is
    // missing. An offset equal to the size would let the write succeed.
    for (uint64_t byte = 0; byte < kNew.size(); ++byte) {
        IoFaultInjector faults;
        faults.FailAtByte(byte);
        const FileResult result = SafeWriteFile(kPath, kNew);
        ASSERT_FALSE(result) << "byte " << byte;
        EXPECT_EQ(result.error, ERROR_DISK_FULL);
        // The message has to name the file, so that a caller can show it without adding the path.
        EXPECT_NE(result.message.find(kPath), std::wstring::npos);
        ASSERT_EQ(root.ReadHost("Application Data/PelagorSystem"), kOld) << "byte " << byte;
        ASSERT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"}) << "byte " << byte;
    }
}

TEST(SafeWriteFile, EveryOtherFailingStepLeavesTheOldFileOrNoFile)
{
    const std::vector<std::pair<const char*, std::function<void(IoFaultInjector&)>>> steps = {
        {"open", [](IoFaultInjector& f) { f.FailOpenForWrite(EACCES); }},
        {"write call", [](IoFaultInjector& f) { f.FailWriteCall(1, EIO); }},
        {"fsync", [](IoFaultInjector& f) { f.FailFsync(EIO); }},
        {"rename", [](IoFaultInjector& f) { f.FailRename(EIO); }},
    };
    // Each failing step is tried over an existing file and in an empty folder. With no old file to
    // keep, the right outcome is no file at all, not an empty or partial one.
    for (bool existed : {true, false}) {
        for (const auto& [name, arm] : steps) {
            TempDeviceRoot root;
            if (existed) {
                ASSERT_TRUE(SafeWriteFile(kPath, kOld));
            }
            {
                // The inner block ends the fault before the checks and before the next pass, whose
                // first write of kOld has to succeed.
                IoFaultInjector faults;
                arm(faults);
                const FileResult result = SafeWriteFile(kPath, kNew);
                EXPECT_FALSE(result) << name;
                EXPECT_NE(result.error, ERROR_SUCCESS) << name;
            }
            if (existed)
                EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), kOld) << name;
            else
                EXPECT_EQ(GetFileAttributesW(kPath), INVALID_FILE_ATTRIBUTES) << name;
            EXPECT_EQ(FolderNames().size(), existed ? 1u : 0u) << name;
        }
    }
}

TEST(SafeWriteFile, TemporaryFilesLeftByACrashAreNotListed)
{
    TempDeviceRoot root;
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    // What a power cut between writing and renaming leaves behind.
    root.WriteHost("Application Data/.PelagorSystem.pelagor-tmp-99-0", kNew);
    EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"});
}

TEST(SafeWriteFile, MissingFolderIsReported)
{
    TempDeviceRoot root;
    // A missing folder is an error and is not created on the way. The two calls below cover a
    // device name and a path that is already a folder, neither of which can be replaced by a file.
    const FileResult result = SafeWriteFile(L"\\No Such Folder\\x.txt", "x");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(SafeWriteFile(L"COM1:", "x"));
    EXPECT_FALSE(SafeWriteFile(L"\\Application Data", "x"));  // a folder
}

TEST(AppendRecord, EndsATornLastLineFirst)
{
    struct Case {
        const char* before;  // nullptr: no file
        const char* after;
    };
    // A torn last line is completed, not dropped, so that the new record starts on its own line.
    // "P2,0." gains "\r\n", while "P1,0.5\r" lacks just the "\n" and gains that one byte. An empty
    // or absent file needs no repair.
    const Case cases[] = {
        {nullptr, "P3,1.0\r\n"},
        {"", "P3,1.0\r\n"},
        {"P1,0.5\r\n", "P1,0.5\r\nP3,1.0\r\n"},
        {"P1,0.5\r\nP2,0.", "P1,0.5\r\nP2,0.\r\nP3,1.0\r\n"},
        {"P1,0.5\r", "P1,0.5\r\nP3,1.0\r\n"},
    };
    for (const auto& c : cases) {
        TempDeviceRoot root;
        if (c.before)
            root.WriteHost("Application Data/points.txt", c.before);
        IoFaultInjector counter;  // armed without faults: counts the writes
        ASSERT_TRUE(AppendRecord(L"\\application data\\POINTS.txt", "P3,1.0\r\n"));
        EXPECT_EQ(counter.WriteCalls(), 1u) << "the record and the repair go out in one write";
        std::string after;
        ASSERT_TRUE(ReadWholeFile(L"\\Application Data\\points.txt", after));
        EXPECT_EQ(after, c.after) << (c.before ? c.before : "(none)");
    }
}

TEST(AppendRecord, FailureAtEveryByteLeavesTheFileAsItWas)
{
    const std::string record = "P2,12.345,点\r\n";
    // A torn tail before the append: its repair is cut back with the record.
    for (const std::string old : {"P1,0.5\r\n", "P1,0.5\r\nP9,3"}) {
        // The offset counts from the start of what the append writes. With the torn tail "P9,3"
        // the repair "\r\n" comes first, so offsets 0 and 1 fail inside the repair and offset 2
        // fails with the repair written but none of the record.
        for (uint64_t byte = 0; byte < record.size(); ++byte) {
            TempDeviceRoot root;
            root.WriteHost("points.txt", old);
            {
                IoFaultInjector faults;
                faults.FailAtByte(byte);
                const FileResult result = AppendRecord(L"\\points.txt", record);
                ASSERT_FALSE(result) << "byte " << byte;
                EXPECT_EQ(result.error, ERROR_DISK_FULL);
            }
            ASSERT_EQ(root.ReadHost("points.txt"), old) << "byte " << byte;
        }
    }
}

TEST(AppendRecord, CutBackNeverTakesBytesItDidNotWrite)
{
    // Another writer appended after the failed write began: its bytes stay,
    // and the failure is still reported.
    TempDeviceRoot root;
    root.WriteHost("points.txt", "P1\r\n");
    IoFaultInjector faults;
    // Three bytes, "P2,", reach the file before the failure, taking it from 4 bytes to 7. The hook
    // then adds 4 more from the other writer. Cutting back to 4 would destroy "X9\r\n", so the
    // partial "P2," has to stay as well.
    faults.FailAtByte(3);
    faults.OnlyPathsContaining("points.txt");
    faults.OnFailedWrite([&] { root.AppendHost("points.txt", "X9\r\n"); });
    EXPECT_FALSE(AppendRecord(L"\\points.txt", "P2,1\r\n"));
    EXPECT_EQ(root.ReadHost("points.txt"), "P1\r\nP2,X9\r\n");
}

TEST(AppendRecord, ConcurrentWritersNeverInterleaveTheirLines)
{
    TempDeviceRoot root;
    constexpr int kThreads = 6, kRecords = 60;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i) {
                // The 200 filler characters after the last comma make a splice visible: a line
                // broken into by another writer would no longer end in exactly 200 characters.
                const std::string line = "T" + std::to_string(t) + "," + std::to_string(i) + "," + std::string(200, 'x')
                                         + "\r\n";
                ASSERT_TRUE(AppendRecord(L"\\shared.log", line));
            }
        });
    for (auto& w : writers)
        w.join();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(L"\\shared.log", text));
    std::set<std::string> seen;
    size_t pos = 0;
    // Walks from one line end to the next. When no further "\r\n" is found, pos is just past the
    // last complete line, so the later comparison with text.size() shows there is no torn tail.
    for (size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
        const std::string line = text.substr(pos, end - pos);
        // For "T3,17," plus filler the size is 206 and the last comma is at 5, giving 206 - 5 - 1
        // = 200.
        ASSERT_EQ(line.size() - line.rfind(',') - 1, 200u) << line;
        seen.insert(line.substr(0, line.rfind(',')));
    }
    EXPECT_EQ(pos, text.size());
    // The set holds thread and record number pairs such as "T3,17"; a lost record would leave it
    // short of 6 * 60 = 360.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
}

TEST(AppendRecord, SyncFailureAfterACompleteWriteIsAWarningWithTheRecordStored)
{
    TempDeviceRoot root;
    IoFaultInjector faults;
    faults.FailFsync(EIO);
    const FileResult result = AppendRecord(L"\\log.txt", "x\r\n");
    EXPECT_TRUE(result) << "the record is on disk: a caller must not write it again";
    EXPECT_NE(result.warning.find(L"log.txt"), std::wstring::npos);
    EXPECT_EQ(root.ReadHost("log.txt"), "x\r\n");
    // A missing folder remains a real failure, since here nothing was stored.
    EXPECT_FALSE(AppendRecord(L"\\Nowhere\\log.txt", "x\r\n"));
}

TEST(SafeWriteFile, FolderSyncFailureAfterTheRenameReportsTheFileReplaced)
{
    TempDeviceRoot root;
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    IoFaultInjector faults;
    // The rename has already happened when the folder sync fails, so the new contents are visible.
    // Reporting failure would tell the caller that the old file is still there.
    faults.FailFolderFsync(EIO);
    const FileResult result = SafeWriteFile(kPath, kNew);
    EXPECT_TRUE(result);
    EXPECT_FALSE(result.warning.empty());
    EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), kNew);
}

TEST(SafeWriteFile, TemporariesOfDeadWritersAreRemovedWhenTheFolderIsNextWritten)
{
    TempDeviceRoot root;
    // The child exists to supply a process id that is known to have ended. It leaves through _exit
    // so that it does not run the test program's exit handlers.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    // Until it is reaped, an ended child still occupies its process id, so the wait must come
    // before the id is used as that of a dead writer.
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string deadTemp = "Application Data/.PelagorSystem.pelagor-tmp-" + std::to_string(dead) + "-3";
    // The number after "tmp-" is the writer's process id. This name carries our own id, so its
    // writer counts as alive and the file must survive, although it belongs to a different target.
    const std::string liveTemp = "Application Data/.Other.pelagor-tmp-" + std::to_string(getpid()) + "-7";
    const std::vector<std::string> kept = {
        liveTemp,                                    // a write of this program still under way
        "Application Data/.x.pelagor-tmp-notapid",   // not our pattern
        "Application Data/x.pelagor-tmp-1-2-3",      // nor this
        "Application Data/notes.txt",
    };
    root.WriteHost(deadTemp, kNew);
    for (const auto& k : kept)
        root.WriteHost(k, "keep");
    // Cleaning is a side effect of a successful write to the same folder; nothing else in the test
    // triggers it.
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    EXPECT_FALSE(std::filesystem::exists(root.HostOf(deadTemp)));
    for (const auto& k : kept)
        EXPECT_TRUE(std::filesystem::exists(root.HostOf(k))) << k;
}

// A large file written in pieces lands whole; abandoned, or failing in any
// piece, it leaves the old file and no temporary.
TEST(SafeFileWriter, PiecesLandWholeOrNotAtAll)
{
    TempDeviceRoot root;
    ASSERT_TRUE(SafeWriteFile(kPath, kOld));
    std::string whole;
    {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Begin(kPath));
        for (int i = 0; i < 1000; ++i) {
            const std::string piece = "[Key" + std::to_string(i) + "]value\r\n";
            whole += piece;
            ASSERT_TRUE(writer.Write(piece));
            if (i == 500) {  // nothing shows before the commit
                ASSERT_EQ(root.ReadHost("Application Data/PelagorSystem"), kOld);
            }
        }
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), whole);
    EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"});

    {
        // Goes out of scope without a Commit, which must discard the piece and leave the target
        // alone.
        SafeFileWriter abandoned;
        ASSERT_TRUE(abandoned.Begin(kPath));
        ASSERT_TRUE(abandoned.Write(kNew));
    }
    EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), whole);
    EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"});

    // The fault hits the first, second or third write call. Four pieces are offered, so at least
    // one Write must report it; pieces therefore cannot all be held back until Commit.
    for (uint64_t call = 1; call <= 3; ++call) {
        IoFaultInjector faults;
        faults.FailWriteCall(call, ENOSPC);
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Begin(kPath));
        bool failed = false;
        for (int i = 0; i < 4; ++i)
            failed |= !writer.Write(kNew);
        EXPECT_TRUE(failed) << "write " << call;
        EXPECT_FALSE(writer.Write(kNew)) << "nothing is written after a failure";
        // Commit after a failed piece must refuse to rename, and it still carries the earlier
        // error, ENOSPC reported as ERROR_DISK_FULL.
        const FileResult result = writer.Commit();
        EXPECT_FALSE(result) << "write " << call;
        EXPECT_EQ(result.error, ERROR_DISK_FULL);
        EXPECT_EQ(root.ReadHost("Application Data/PelagorSystem"), whole) << "write " << call;
        EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"PelagorSystem"}) << "write " << call;
    }
    // Without Begin there is no target, so both calls must fail instead of creating something.
    SafeFileWriter unbegun;
    EXPECT_FALSE(unbegun.Write("x"));
    EXPECT_FALSE(unbegun.Commit());
}

} // namespace
