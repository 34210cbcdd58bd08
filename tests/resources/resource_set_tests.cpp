#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"
#include "platform/ui/ResourceData.h"
#include "platform/ui/UiDefs.h"
#include "resources/BuiltInResources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>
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
    // A fresh device root, with or without the English library, and the lookup restarted.
    void RestartWith(bool install, LANGID ui)
    {
        TearDown();
        SetUp();
        if (install)
            InstallEnglishLibrary();
        ASSERT_TRUE(SetUserDefaultUILanguage(ui));
        RestartResourcesForTest();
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
        RestartWith(c.install, c.ui);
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

    // Menus run the same commands in the same places in both languages.
    auto commands = [](const PelagorResourceTableData& t) {
        std::map<UINT, std::vector<std::pair<UINT, UINT>>> out;
        std::function<void(UINT, const MenuItemData*, UINT)> walk = [&](UINT menu, const MenuItemData* items, UINT n) {
            for (UINT i = 0; i < n; ++i) {
                out[menu].push_back({items[i].flags, items[i].id});
                walk(menu, items[i].children, items[i].childCount);
            }
        };
        for (size_t i = 0; i < t.itemCount; ++i)
            if (t.items[i].kind == RESOURCE_KIND_MENU) {
                const auto* m = static_cast<const MenuData*>(t.items[i].data);
                walk(t.items[i].id, m->items, m->itemCount);
            }
        return out;
    };
    auto zhMenus = commands(*zh), enMenus = commands(*en);
    // The one difference the handheld's resources have: the Chinese menu 311 offers the
    // base station's coordinate ahead of the two items both languages share.
    ASSERT_GE(zhMenus[311].size(), 2u);
    EXPECT_EQ(zhMenus[311][1].second, 32977u);  // [0] is the pop-up itself
    zhMenus[311].erase(zhMenus[311].begin() + 1);
    EXPECT_EQ(zhMenus, enMenus);
    // "Data Save" and "Lookover" carry the ids the frame's handlers are keyed to.
    auto has = [&](UINT menu, UINT id) {
        const auto& items = zhMenus.at(menu);
        return std::find_if(items.begin(), items.end(), [&](auto& p) { return p.second == id; }) != items.end();
    };
    EXPECT_TRUE(has(133, 33055));
    EXPECT_TRUE(has(192, 33057));
    dlclose(library);
}

// The satellite table shows image 1 for a satellite with code lock and image 0
// without; its image list cuts the strip into 32-pixel images and masks white.
TEST_F(ResourceSetTest, SatelliteIconsAreAGreyAndAGreenSatelliteOfOneShapeOnWhite)
{
    for (bool english : {false, true}) {
        RestartWith(english, english ? LANG_ID_ENGLISH : LANG_ID_CHINESE);
        ASSERT_EQ(ActiveResourceLanguage(), english ? LANG_ID_ENGLISH : LANG_ID_CHINESE);
        const auto* bmp = static_cast<const BitmapData*>(FindResourceItem(RESOURCE_KIND_BITMAP, 149));
        ASSERT_NE(bmp, nullptr);
        ASSERT_EQ(bmp->width, 64);
        ASSERT_EQ(bmp->height, 32);
        const uint32_t white = 0xFFFFFF;
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t grey = bmp->pixels[y * 64 + x], green = bmp->pixels[y * 64 + 32 + x];
                ASSERT_EQ(grey == white, green == white) << "shapes differ at " << x << "," << y;
                if (grey == white)
                    continue;
                ++drawn;
                const int r = grey >> 16 & 0xFF, g = grey >> 8 & 0xFF, b = grey & 0xFF;
                EXPECT_TRUE(r == g && g == b) << std::hex << grey;
                const int gr = green >> 16 & 0xFF, gg = green >> 8 & 0xFF, gb = green & 0xFF;
                EXPECT_TRUE(gg > gr && gg > gb) << std::hex << green;
            }
        // A real drawing, not an empty or filled square; the corners are background.
        EXPECT_GT(drawn, 32 * 32 / 8);
        EXPECT_LT(drawn, 32 * 32 * 3 / 4);
        for (int x : {0, 31, 32, 63})
            for (int y : {0, 31})
                EXPECT_EQ(bmp->pixels[y * 64 + x], white);
    }
}

} // namespace
