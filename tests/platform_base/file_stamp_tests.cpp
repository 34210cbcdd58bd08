// A rewrite writes only over the file it read: the stamp of what was read (its
// size and a hash of every byte), carried past the program's own appends, tells
// a file another program changed since, whatever it changed; and the rows of a
// small text file come back byte for byte where a rewrite does not mean to
// change them.
#include "platform/base/FileStamp.h"
#include "platform/base/TextRows.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

namespace {

const std::wstring kFile = L"\\Application Data\\Job.txt";
const char* kHost = "Application Data/Job.txt";

TEST(ContentHash, TheSameBytesInAnyPiecesHashAlikeAndAnyChangedByteDiffers)
{
    const std::string text = "1,[POINT],0,P5,30.5,114.3,25.000,1.500,,12,Fixed,4,\r\n2,[POINT],0,P6,";
    ContentHash whole;
    whole.Add(text);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        ContentHash pieces;
        pieces.Add(text.substr(0, cut));
        pieces.Add(text.substr(cut, 3));
        pieces.Add(text.substr(std::min(text.size(), cut + 3)));
        EXPECT_TRUE(pieces == whole) << cut;
    }
    for (size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = changed[at] == 'Q' ? 'P' : 'Q';
        ContentHash other;
        other.Add(changed);
        EXPECT_FALSE(other == whole) << at;
    }
    ContentHash longer;
    longer.Add(text + std::string(1, '\0'));
    EXPECT_FALSE(longer == whole);
}

TEST(FileStamp, AChangeOfAnyKindSinceTheReadIsNoticed)
{
    TempDeviceRoot root;
    const std::string read = "P5,3000.5,500.25,10,X,0,2,\r\nP6,3001,501,11,Y,0,2,\r\n";
    const struct {
        const char* what;
        std::string now;  // "" with gone: the file removed
        bool gone;
    } changes[] = {
        {"a point renamed in place, same size", "Q5,3000.5,500.25,10,X,0,2,\r\nP6,3001,501,11,Y,0,2,\r\n", false},
        {"a line appended", read + "P7,3002,502,12,Z,0,2,\r\n", false},
        {"cut short", read.substr(0, 20), false},
        {"emptied", "", false},
        {"removed", "", true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        root.WriteHost(kHost, read);
        ContentHash content;
        content.Add(read);
        const FileStamp stamp = StampOf(content);
        EXPECT_TRUE(FileStillAsStamped(kFile, stamp));
        if (c.gone)
            std::filesystem::remove(root.HostOf(kHost));
        else
            root.WriteHost(kHost, c.now);
        EXPECT_FALSE(FileStillAsStamped(kFile, stamp));
    }
    // Touched but holding the same bytes: nothing another program wrote is lost.
    root.WriteHost(kHost, read);
    EXPECT_TRUE(FileStillAsStamped(kFile, StampFileNow(kFile)));
}

TEST(FileStamp, TheProgramsOwnAppendsKeepItsStampButAnotherProgramsDoNot)
{
    TempDeviceRoot root;
    root.WriteHost(kHost, "one\r\n");
    FileStamp stamp = StampFileNow(kFile);
    ASSERT_TRUE(AppendRecord(kFile, "two\r\n", &stamp));
    EXPECT_TRUE(FileStillAsStamped(kFile, stamp)) << "the stamp follows what this program appended";
    root.AppendHost(kHost, "theirs\r\n");
    ASSERT_TRUE(AppendRecord(kFile, "three\r\n", &stamp));
    EXPECT_FALSE(FileStillAsStamped(kFile, stamp)) << "what another program appended stays noticed";
    EXPECT_EQ(root.ReadHost(kHost), "one\r\ntwo\r\ntheirs\r\nthree\r\n");
}

TEST(FileStamp, ANotedFileIsRewrittenOnlyWhileItHoldsWhatWasRead)
{
    TempDeviceRoot root;
    const std::string read = "[Zone]114\r\n[Name]P5\r\n";
    root.WriteHost(kHost, read);
    NoteFileRead(kFile, read);
    ASSERT_TRUE(SafeWriteFile(kFile, "[Zone]117\r\n[Name]P5\r\n"));
    ASSERT_TRUE(AppendRecord(kFile, "[Extra]1\r\n"));
    ASSERT_TRUE(SafeWriteFile(kFile, "[Zone]118\r\n[Name]P5\r\n[Extra]1\r\n")) << "the note follows the program's writes";
    // Another program renames the point in place.
    root.WriteHost(kHost, "[Zone]118\r\n[Name]Q5\r\n[Extra]1\r\n");
    const FileResult refused = SafeWriteFile(kFile, "[Zone]119\r\n[Name]P5\r\n[Extra]1\r\n");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, ERROR_FILE_INVALID);
    EXPECT_NE(refused.message.find(kFile), std::wstring::npos) << "the refusal names the file";
    EXPECT_EQ(root.ReadHost(kHost), "[Zone]118\r\n[Name]Q5\r\n[Extra]1\r\n");
    ForgetFileRead(kFile);
    EXPECT_TRUE(SafeWriteFile(kFile, "[Zone]119\r\n")) << "a file no reader noted is written as before";
}

// Rows as a reader cuts them come back byte for byte: encodings, line ends, a
// last row without a line end, and rows of no entry where they stood.
TEST(TextRows, AMergeChangesOnlyTheEntriesThatChanged)
{
    const struct {
        const char* what;
        std::string file;
    } files[] = {
        {"CRLF", "x\r\n1,a,\r\n2,b,\r\ny\r\n"},
        {"LF", "x\n1,a,\n2,b,\ny\n"},
        {"CR", "x\r1,a,\r2,b,\ry\r"},
        {"no last line end", "x\r\n1,a,\r\n2,b,\r\ny"},
        {"UTF-8 mark", "\xEF\xBB\xBFx\r\n1,a,\r\n2,b,\r\ny\r\n"},
        {"invalid GBK", "\x81\xFF\r\n1,a,\r\n2,b,\r\ny\r\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        TextRows rows;
        rows.Cut(f.file);
        ASSERT_EQ(rows.Rows().size(), 4u);
        const std::vector<bool> isEntry{false, true, true, false};
        auto meaning = [&](size_t row) { return rows.Decode(rows.Rows()[row].bytes); };
        std::vector<std::wstring> same{L"1,a,", L"2,b,"};
        EXPECT_EQ(rows.Merge(isEntry, same, [&](size_t r, size_t e) { return meaning(r) == same[e]; }), f.file);
        std::vector<std::wstring> changed{L"1,a,", L"3,c,"};
        const std::string merged =
            rows.Merge(isEntry, changed, [&](size_t r, size_t e) { return meaning(r) == changed[e]; });
        std::string expected = f.file;
        expected.replace(expected.find("2,b,"), 4, "3,c,");
        EXPECT_EQ(merged, expected);
        std::vector<std::wstring> more{L"1,a,", L"2,b,", L"4,d,"};
        std::string grown = f.file;
        grown.insert(grown.find("y"), "4,d," + std::string(rows.LineEnd()));
        EXPECT_EQ(rows.Merge(isEntry, more, [&](size_t r, size_t e) { return meaning(r) == more[e]; }), grown);
    }
}

}  // namespace
