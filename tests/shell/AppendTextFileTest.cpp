/*
 * Checks AppendTextFile by the bytes that reach the host disk. The function turns the short name
 * it is given into a full device path in place, so each call starts from a freshly set name, and
 * the changed name then tells HostBytes where to look.
 */
#include "shell/helpers/AppendTextFile.h"

#include <gtest/gtest.h>

#include "DeviceRootFixture.h"
#include "platform/base/IoFaults.h"

namespace {

class AppendTextFileTest : public DeviceRootTest {};

TEST_F(AppendTextFileTest, CreatesAppendsAndRecreates) {
    std::wstring name = L"Debug_Draw.txt";
    ASSERT_TRUE(AppendTextFile(name, L"图层 0\r\n", false));  // missing: created
    EXPECT_EQ(name, L"\\Application Data\\Debug_Draw.txt");
    name = L"Debug_Draw.txt";
    ASSERT_TRUE(AppendTextFile(name, L"LINE 2\r\n", false));
    // Wide text is stored as GBK: 图 becomes CD BC and 层 becomes B2 E3.
    EXPECT_EQ(HostBytes(name), "\xcd\xbc\xb2\xe3 0\r\nLINE 2\r\n");
    name = L"Debug_Draw.txt";
    ASSERT_TRUE(AppendTextFile(name, L"new\r\n", true));
    EXPECT_EQ(HostBytes(name), "new\r\n");
}

TEST_F(AppendTextFileTest, FailureKeepsWhatWasThere) {
    std::wstring name = L"Debug_Entity.txt";
    ASSERT_TRUE(AppendTextFile(name, L"first\r\n", true));
    // With true the call would replace the file, yet a failed first write must leave the old bytes
    // in that mode as well.
    for (bool create : {false, true}) {
        IoFaultInjector faults;
        faults.FailWriteCall(1);
        std::wstring again = L"Debug_Entity.txt";
        EXPECT_FALSE(AppendTextFile(again, L"second\r\n", create)) << create;
    }
    EXPECT_EQ(HostBytes(name), "first\r\n");
    std::wstring inMissingFolder = L"No Folder\\x.txt";
    EXPECT_FALSE(AppendTextFile(inMissingFolder, L"x", true));
}

}  // namespace
