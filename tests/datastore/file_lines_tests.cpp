// Reading a file line by line in blocks cuts it exactly as cutting the whole
// text does, whatever the block size, the line ends and the characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/FileLines.h"
#include "datastore/TextLines.h"
#include "platform/base/Text.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {

struct Cut {
    std::vector<std::wstring> lines;
    std::vector<std::string> bytes;
    std::wstring rest;
    std::string restBytes;
};

// The whole text at once, as the readers did before: the reference.
Cut CutWhole(const std::string& file) {
    Cut out;
    const std::wstring text = MbToWide(file);
    TextLineCutter cutter(text);
    std::wstring_view line;
    while (cutter.Next(line)) out.lines.emplace_back(line);
    out.rest = cutter.Rest();
    // The same cut on the bytes: a line ends at the first LF, once none is left at the first CR.
    std::string_view rest = file;
    for (;;) {
        size_t end = rest.find('\n');
        if (end == std::string_view::npos) end = rest.find('\r');
        if (end == std::string_view::npos) break;
        out.bytes.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    out.restBytes = rest;
    return out;
}

class FileLinesTest : public DeviceRootFixture {};

TEST_F(FileLinesTest, BlocksCutAsTheWholeText) {
    const std::string gbk = WideToMb(L"点名,界桩");
    const std::vector<std::string> files = {
        "",
        "\n",
        "a\r\nbb\r\n\r\nccc\r\n",
        "no line end at all",
        "first\r\nlast without end",
        "cr\ronly\rlines\r",
        "cr\ronly\rlast",
        "a\rb\nc\rd",                         // a CR inside a line, then CR-only after the last LF
        "x\r\n" + gbk + "," + gbk + "\r\n" + gbk,  // two-byte characters across every block boundary
        "lead\x81\nbyte\xfe\r\n\x81",         // a lead byte before a line end, and at the very end
        std::string(5000, 'L') + "\r\n" + std::string(3000, 'M') + "\n" + std::string(10, 'N'),
    };
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "file " << i << " block " << block);
            WriteBytes(L"\\lines.txt", files[i]);
            const Cut want = CutWhole(files[i]);
            TextFileLines lines(block);
            ASSERT_TRUE(lines.Open(L"\\lines.txt"));
            EXPECT_EQ(lines.FileSize(), files[i].size());
            Cut got;
            while (lines.Next()) {
                got.lines.emplace_back(lines.Text());
                got.bytes.emplace_back(lines.Bytes());
            }
            if (lines.TakeRest()) {
                got.rest = lines.Text();
                got.restBytes = lines.Bytes();
            }
            EXPECT_FALSE(lines.Failed());
            EXPECT_EQ(got.lines, want.lines);
            EXPECT_EQ(got.bytes, want.bytes);
            EXPECT_EQ(got.rest, want.rest);
            EXPECT_EQ(got.restBytes, want.restBytes);
        }
    }
    TextFileLines missing;
    EXPECT_FALSE(missing.Open(L"\\missing.txt"));
}

TEST_F(FileLinesTest, ALineBeyondTheBoundComesAsBytesOnly) {
    const std::string longLine(100, 'X');
    WriteBytes(L"\\lines.txt", "short\r\n" + longLine + "\r\n\x81\xfe" + longLine + "\nafter");
    for (size_t block : {size_t{1}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        TextFileLines lines(block, 50);
        ASSERT_TRUE(lines.Open(L"\\lines.txt"));
        ASSERT_TRUE(lines.Next());
        EXPECT_FALSE(lines.TooLong());
        EXPECT_EQ(lines.Text(), L"short\r");
        for (const std::string& bytes : {longLine + "\r", "\x81\xfe" + longLine}) {
            ASSERT_TRUE(lines.Next());
            EXPECT_TRUE(lines.TooLong());
            EXPECT_EQ(lines.Text(), L"");
            EXPECT_EQ(lines.Bytes(), bytes);
        }
        EXPECT_FALSE(lines.Next());
        ASSERT_TRUE(lines.TakeRest());
        EXPECT_FALSE(lines.TooLong());
        EXPECT_EQ(lines.Text(), L"after");
    }
}

// Kept in place, a line beyond the bound is never held: it comes as its place
// in the file (without the CR before its LF) and a checksum of exactly those
// bytes, cut where the whole text is cut, whatever the block size; the lines
// around it come as before.
TEST_F(FileLinesTest, ALineBeyondTheBoundInPlaceComesAsItsPlace) {
    const std::string longLine = std::string(100, 'X') + "\r" + std::string(30, '\0') + "\x81\xfe";
    const std::string blanks(120, ' ');
    const std::string tail(90, 'Z');  // after the last LF lines end at CR: none in this one
    const std::string file = "short\r\n" + longLine + "\r\n" + blanks + "\nmid\n" + longLine + "\nafter\r" + tail;
    auto checksum = [](std::string_view bytes) {
        LineChecksum c;
        c.Add(bytes);
        return c.Value();
    };
    struct Want {
        std::string bytes;  // held, or the placed line's own bytes
        bool placed;
        bool blank;
    };
    const std::vector<Want> want = {{"short\r", false, false},  {longLine, true, false},   {blanks, true, true},
                                    {"mid", false, false},       {longLine, true, false},   {"after", false, false}};
    for (size_t block : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}}) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        WriteBytes(L"\\lines.txt", file);
        TextFileLines lines(block, 50);
        ASSERT_TRUE(lines.Open(L"\\lines.txt"));
        lines.KeepLongLinesInPlace();
        for (const Want& w : want) {
            ASSERT_TRUE(lines.Next());
            EXPECT_EQ(lines.TooLong(), w.placed);
            EXPECT_EQ(lines.Blank(), w.blank);
            if (!w.placed) {
                EXPECT_EQ(lines.Bytes(), w.bytes);
                continue;
            }
            EXPECT_EQ(lines.Bytes(), "");
            EXPECT_EQ(lines.Text(), L"");
            EXPECT_EQ(file.substr(lines.Place().offset, lines.Place().length), w.bytes);
            EXPECT_EQ(lines.Place().checksum, checksum(w.bytes));
        }
        EXPECT_FALSE(lines.Next());
        // The rest, after the last CR, is a line beyond the bound too.
        ASSERT_TRUE(lines.TakeRest());
        ASSERT_TRUE(lines.TooLong());
        EXPECT_EQ(lines.Place().offset, file.size() - tail.size());
        EXPECT_EQ(lines.Place().length, tail.size());
        EXPECT_EQ(lines.Place().checksum, checksum(tail));
        EXPECT_FALSE(lines.Failed());
    }
}

// A line written over a row keeps the row's bytes in every field that is what
// the row was read as; the fields changed, and any the row did not have, are
// written in the file's form; a row that does not match what it was read as
// is no guide, and the line is written whole.
TEST(TextForm, ALineOverARowKeepsTheBytesOfFieldsLeftAsTheyWere) {
    const std::string name = "n\xE8\xB7\xAF";  // UTF-8 read as GBK: its last byte gives no character
    const std::wstring nameRead = MbToWide(name);
    const struct {
        bool utf8;
        std::string lineEnd, row;
        std::wstring readAs, line;
        std::string written;
    } cases[] = {
        {false, "\r\n", name + ",1.500,x\xFF,", nameRead + L",1.500," + MbToWide("x\xFF") + L",\r\n",
         nameRead + L",2.000," + MbToWide("x\xFF") + L",\r\n", name + ",2.000,x\xFF,\r\n"},
        // A number another program wrote its own way stays while its value does.
        {false, "\r\n", "P1,1.5,tree,", L"P1,1.500,tree,\r\n", L"P2,1.500,tree,\r\n", "P2,1.5,tree,\r\n"},
        {true, "\n", "a,b,", L"a,b,\r\n", L"a,路,\r\n", "a," + WideToUtf8(L"路") + ",\n"},
        {false, "\r\n", "a,b,", L"a,b,\r\n", L"a,b,c,\r\n", "a,b,c,\r\n"},
        {false, "\r\n", "a,b,", L"a,b,\r\n", L"a,,\r\n", "a,,\r\n"},
        {false, "\r\n", "a,b\xFF,c,", L"a,b,\r\n", L"a,b,\r\n", "a,b,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        TextForm form;
        form.utf8 = c.utf8;
        form.lineEnd = c.lineEnd;
        EXPECT_EQ(form.EncodeOver(c.line, c.readAs, c.row), c.written);
    }
}

TEST(FileLines, BytesAreCutAtTheLineEndAsTheText) {
    EXPECT_EQ(CutBytesAtLineEnd("a,b\r"), "a,b");
    EXPECT_EQ(CutBytesAtLineEnd("a\rb\n"), "a");
    EXPECT_EQ(CutBytesAtLineEnd("plain"), "plain");
}

}  // namespace
