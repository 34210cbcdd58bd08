#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"
#include "resources/BuiltInResources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

namespace {

class ResourceSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor_res_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_TRUE(SetDeviceRoot(root_));
        RegisterBuiltInResources();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Puts the built English library beside the program, as the installation does.
    void InstallEnglishLibrary()
    {
        const auto path = ResolveHostPath(ModulePath() + L".0409.mui");
        ASSERT_TRUE(path.has_value());
        std::filesystem::copy_file(PELAGOR_ENGLISH_LIBRARY, *path);
    }
    std::string root_;
};

TEST_F(ResourceSetTest, TheLookupTakesTheEnglishLibraryOnlyWhenTheLanguageIsEnglishAndTheLibraryIsThere)
{
    struct Case {
        bool install;
        LANGID ui;
        LANGID active;
        const wchar_t* degree;
    };
    for (const Case& c : {Case{false, LANG_ID_CHINESE, LANG_ID_CHINESE, L"°"}, Case{false, LANG_ID_ENGLISH, LANG_ID_CHINESE, L"°"},
                          Case{true, LANG_ID_CHINESE, LANG_ID_CHINESE, L"°"}, Case{true, LANG_ID_ENGLISH, LANG_ID_ENGLISH, L"d"}}) {
        TearDown();
        SetUp();
        if (c.install)
            InstallEnglishLibrary();
        ASSERT_TRUE(SetUserDefaultUILanguage(c.ui));
        RestartResourcesForTest();
        EXPECT_EQ(ActiveResourceLanguage(), c.active);
        EXPECT_EQ(LoadStringW(341), c.degree);
    }
    // All three angle signs, in the English set.
    EXPECT_EQ(LoadStringW(342), L"m");
    EXPECT_EQ(LoadStringW(343), L"s");
    EXPECT_NE(FindResourceItem(RESOURCE_KIND_BITMAP, 143), nullptr);
}

TEST_F(ResourceSetTest, BothLanguagesHoldTheSameIds)
{
    void* library = dlopen(PELAGOR_ENGLISH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using TableFunction = const PelagorResourceTableData* (*)();
    auto english = reinterpret_cast<TableFunction>(dlsym(library, PELAGOR_RESOURCE_TABLE_SYMBOL));
    ASSERT_NE(english, nullptr);
    auto ids = [](const PelagorResourceTableData& t) {
        std::set<std::pair<UINT, UINT>> out;
        for (size_t i = 0; i < t.stringCount; ++i)
            out.insert({0u, t.strings[i].id});
        for (size_t i = 0; i < t.itemCount; ++i)
            out.insert({t.items[i].kind, t.items[i].id});
        return out;
    };
    const PelagorResourceTableData* zh = PelagorChineseResourceTable();
    const PelagorResourceTableData* en = english();
    EXPECT_EQ(zh->language, LANG_ID_CHINESE);
    EXPECT_EQ(en->language, LANG_ID_ENGLISH);
    EXPECT_GT(zh->stringCount, 0u);
    EXPECT_EQ(ids(*zh), ids(*en));
    dlclose(library);
}

} // namespace
