// The background set and picture list keep, through a rewrite, the lines that name
// no entry (byte for byte, where they stood, the text after the last line end last),
// and the rows of entries that did not change, and read each entry back as it was.
#include <gtest/gtest.h>

#include "mapview/engine/BackgroundSetFile.h"
#include "platform/base/DeviceFs.h"
#include "tests/mapview/MapTestSupport.h"

namespace {

class BackgroundListTest : public MapDeviceRoot {};

TEST_F(BackgroundListTest, RewriteKeepsLinesThatNameNoEntry)
{
    WriteHost(L"\\Maps\\set.pcg",
              "1,\\Maps\\plan.dxf,\r\n"
              "x,\\Maps\\flag.dxf,\r\n"     // a flag that is no number
              "0,\\Maps\\a,b.dxf\r\n"       // no closing comma: the path runs to the line's end
              "1,\\Maps\\cut\r.dxf,\r\n"    // a CR inside
              "noise\r\n"
              "1  ,a\r\n"                  // written as "1,a," it would be too short to read back
              "1,\\Maps\\torn.d");          // after the last line end
    BackgroundFileList list;
    ASSERT_TRUE(ReadBackgroundSetFile(list, L"\\Maps\\set.pcg"));
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].path, L"\\Maps\\plan.dxf");
    EXPECT_EQ(list.items[1].enabled, 0);
    EXPECT_EQ(list.items[1].path, L"\\Maps\\a,b.dxf");
    // Nothing changed: every row stands as it stood; an entry changed is written anew in its place.
    std::string before;
    ASSERT_TRUE(ReadWholeFile(L"\\Maps\\set.pcg", before));
    ASSERT_TRUE(WriteBackgroundSetFile(list, L"\\Maps\\set.pcg"));
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(L"\\Maps\\set.pcg", saved));
    EXPECT_EQ(saved, before);
    list.items[1].enabled = 1;
    ASSERT_TRUE(WriteBackgroundSetFile(list, L"\\Maps\\set.pcg"));
    ASSERT_TRUE(ReadWholeFile(L"\\Maps\\set.pcg", saved));
    EXPECT_EQ(saved,
              "1,\\Maps\\plan.dxf,\r\nx,\\Maps\\flag.dxf,\r\n1,\\Maps\\a,b.dxf,\r\n"
              "1,\\Maps\\cut\r.dxf,\r\nnoise\r\n1  ,a\r\n1,\\Maps\\torn.d");
    BackgroundFileList again;
    ASSERT_TRUE(ReadBackgroundSetFile(again, L"\\Maps\\set.pcg"));
    ASSERT_EQ(again.items.size(), 2u);
    EXPECT_EQ(again.items[1].enabled, 1);
    EXPECT_EQ(again.items[1].path, L"\\Maps\\a,b.dxf");
    EXPECT_EQ(again.keptLines, list.keptLines);
    EXPECT_EQ(again.keptRest, list.keptRest);
}

}  // namespace
