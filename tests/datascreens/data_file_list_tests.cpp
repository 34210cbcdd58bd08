// What the data-file page lists and how, and the names the screens accept,
// without a window.
#include "datascreens/DataFileList.h"
#include "datascreens/NameRules.h"
#include "platform/base/DeviceFs.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Checks the data-file listing, its size and time texts, and the name rules against real files in
// a temporary folder. Each fixture test gets a fresh folder that serves as the device root, so
// device paths such as \P\Data resolve inside it. Files are put there with chosen sizes and
// creation times, then listed through the device path. The root and the time zone are set for the
// whole process, so the zone is put back and the folder deleted after each test.
class DataFileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/pelagor-datascreens-XXXXXX";
        root_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(root_));
        PlatformClock::UseFixedTimeZone(480);
        // A folder whose name ends in .sog: the expected list below leaves it out, so a name match
        // alone is not enough.
        std::filesystem::create_directories(root_ + "/P/Data/sub.sog");
    }
    void TearDown() override
    {
        PlatformClock::UseHostTimeZone();
        std::filesystem::remove_all(root_);
    }
    // A file of `size` bytes created at `utc` (seconds since 1970).
    void Put(const std::string& name, size_t size, int64_t utc)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its creation time is set.
        std::ofstream(root_ + "/P/Data/" + name) << std::string(size, 'x');
        // Widens byte by byte, which is right for ASCII names only.
        SetCreationTimeForTest(L"\\P\\Data\\" + std::wstring(name.begin(), name.end()), utc);
    }
    std::string root_;
};

TEST_F(DataFileListTest, ListsFilesEndingInSogOldestFirst)
{
    const int64_t t0 = 1292805965;  // 2010-12-20 08:46:05 at +8
    Put("B.SOG", 10, t0 + 60);
    Put("a.sog", 2500000, t0);
    Put("abcsog", 0, t0 + 60);  // no dot, still a data file
    Put("c.sogx", 1, t0 - 100);
    // The bare suffix is not listed, though "abcsog" is. Dated t0 - 100, it would show up between
    // z.sog and a.sog if it were.
    Put("sog", 1, t0 - 100);
    Put("x.txt", 1, t0 - 100);
    Put("z.sog", 1001, t0 - 3600);
    const auto entries = ListDataFiles(L"\\P\\Data");
    std::vector<std::wstring> names;
    for (const auto& e : entries)
        names.push_back(e.strFileName);
    // Equal times stay in scan (name) order.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"z.sog", L"a.sog", L"B.SOG", L"abcsog"}));
    EXPECT_EQ(entries[1].strFilePath, L"\\P\\Data\\a.sog");
    EXPECT_EQ(CreationTimeText(entries[1]), L"2010-12-20 08:46:5");
    EXPECT_EQ(SizeText(entries[1].nSize), L"2.50M");
    EXPECT_EQ(SizeText(entries[0].nSize), L"1K");
    // Without a project folder nothing is listed.
    EXPECT_TRUE(ListDataFiles(L"").empty());
}

TEST(DataFileSizeText, DecimalKiloAndMega)
{
    // The unit changes just above the round number: 1000 stays in bytes, 1001 becomes 1K. The last
    // size, 6442450944, does not fit in 32 bits.
    const std::pair<int64_t, const wchar_t*> cases[] = {
        {0, L"0B"}, {1000, L"1000B"}, {1001, L"1K"}, {1000000, L"1000K"}, {1000001, L"1.00M"},
        {2500000, L"2.50M"}, {int64_t(3) << 31, L"6442.45M"}};
    for (const auto& [size, text] : cases)
        EXPECT_EQ(SizeText(size), text) << size;
}

TEST(DataFileEntryOf, AFileThatCannotBeReadShowsZeros)
{
    const DataFileEntry e = ReadDataFileEntry(L"\\nowhere\\gone.sog");
    EXPECT_EQ(e.strFileName, L"gone.sog");
    EXPECT_EQ(SizeText(e.nSize), L"0B");
    EXPECT_EQ(CreationTimeText(e), L"0-0-0 00:00:0");
}

TEST(NameRules, SafeNames)
{
    for (const wchar_t* good : {L"Line1", L"x.sog", L"路线 1", L"a-b_c", L".hidden"})
        EXPECT_TRUE(IsSafeName(good)) << good;
    // Dots and spaces are refused at the end of a name, while the leading dot of ".hidden" passes
    // above.
    for (const wchar_t* bad : {L"", L"a\\b", L"a/b", L"c:", L"*", L"a?", L"\"", L"<", L">", L"|", L"a,b", L"a\rb",
                               L"a\nb", L"a\tb", L".", L"..", L"...", L"x.", L"x "})
        EXPECT_FALSE(IsSafeName(bad)) << bad;
    EXPECT_TRUE(HasCommaOrLineBreak(L"a,b"));
    EXPECT_TRUE(HasCommaOrLineBreak(L"a\r\nb"));
    EXPECT_FALSE(HasCommaOrLineBreak(L"a b; c"));
}

} // namespace
