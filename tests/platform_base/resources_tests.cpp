/*
 * Checks how the language stored on the device selects the string and resource tables a program
 * uses. Each test creates a TempDeviceRoot first, because the locale record and the English
 * library live inside it. The string tests then register the built-in Chinese table and change the
 * UI language, and RestartResourcesForTest plays the part of a new program start, when the stored
 * choice takes effect.
 */
#include "platform/base/Resources.h"

#include "TempDeviceRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const StringEntry kChinese[] = {{104, L"套接字初始化失败！"}, {180, L"错误"}, {200, L"仅中文"}};
// The 3 must equal the number of entries in kChinese. Id 200 has no English counterpart, so a
// lookup that fell through to this set would be noticed.
const PelagorResourceTableData kChineseTable = {PELAGOR_RESOURCE_TABLE_VERSION, LANG_ID_CHINESE, kChinese, 3, nullptr, 0};

void InstallEnglishLibrary(const TempDeviceRoot& root)
{
    const auto host = ResolveHostPath(ModulePath() + L".0409.mui");
    ASSERT_TRUE(host.has_value());
    std::filesystem::copy_file(PELAGOR_TEST_RES0409, *host, std::filesystem::copy_options::overwrite_existing);
    (void)root;
}

TEST(LocaleRecord, DefaultsToChineseAndPersistsInTheDeviceRoot)
{
    TempDeviceRoot root;
    EXPECT_EQ(GetUserDefaultLCID(), 2052u);
    EXPECT_EQ(GetSystemDefaultLCID(), 2052u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 2052);

    ASSERT_TRUE(SetUserDefaultLCID(1033));
    ASSERT_TRUE(SetSystemDefaultLCID(1033));
    ASSERT_TRUE(SetUserDefaultUILanguage(1033));
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1033);
    EXPECT_NE(root.ReadHost("Windows/Locale.dat").find("UILanguage=1033"), std::string::npos);

    // One value is not a number and the other does not fit a 16-bit language id. No restart comes
    // between, so the getters must follow the file as it now stands.
    root.WriteHost("Windows/Locale.dat", "UserLCID=banana\r\nUILanguage=99999999\r\n");
    EXPECT_EQ(GetUserDefaultLCID(), 2052u) << "a damaged entry keeps the default";
    EXPECT_EQ(GetUserDefaultUILanguage(), 2052);
}

TEST(StringTables, TheLanguageIsChosenAtStartAndASwitchWaitsForTheNextStart)
{
    TempDeviceRoot root;
    RegisterResourceSet(kChineseTable);
    InstallEnglishLibrary(root);

    EXPECT_EQ(LoadStringW(104), L"套接字初始化失败！");
    EXPECT_EQ(ActiveResourceLanguage(), LANG_ID_CHINESE);

    ASSERT_TRUE(SetUserDefaultUILanguage(LANG_ID_ENGLISH));
    EXPECT_EQ(LoadStringW(180), L"错误") << "the running program keeps its language";

    RestartResourcesForTest();
    EXPECT_EQ(ActiveResourceLanguage(), LANG_ID_ENGLISH);
    EXPECT_EQ(LoadStringW(104), L"Failed to initialise the sockets.");
    EXPECT_EQ(LoadStringW(180), L"Error");
    std::wstring text = L"stale";
    EXPECT_FALSE(LoadStringW(200, text));  // no such string in the English set
    EXPECT_EQ(text, L"");
    const void* dialog = FindResourceItem(RESOURCE_KIND_DIALOG, 362);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(*static_cast<const int*>(dialog), 362);
    // Kind and id together form the key: 362 exists as a dialog, so the same number under another
    // kind finds nothing.
    EXPECT_EQ(FindResourceItem(RESOURCE_KIND_MENU, 362), nullptr);
}

TEST(StringTables, EnglishWithoutItsLibraryFallsBackToTheBuiltInSet)
{
    TempDeviceRoot root;
    RegisterResourceSet(kChineseTable);
    ASSERT_TRUE(SetUserDefaultUILanguage(LANG_ID_ENGLISH));
    RestartResourcesForTest();
    EXPECT_EQ(ActiveResourceLanguage(), LANG_ID_CHINESE);
    EXPECT_EQ(LoadStringW(180), L"错误");

    // Not a shared library at all.
    root.WriteHost("Program Files/Pelagor/Pelagor.exe.0409.mui", "MZ not a library");
    RestartResourcesForTest();
    EXPECT_EQ(ActiveResourceLanguage(), LANG_ID_CHINESE);
    EXPECT_EQ(LoadStringW(104), L"套接字初始化失败！");
}

} // namespace
