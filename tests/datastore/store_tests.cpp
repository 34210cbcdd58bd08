#include <gtest/gtest.h>

#include "datastore/DataFileStore.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {
FeatureAttributes Named(const wchar_t* name, int form = kFormPoint, const wchar_t* remark = L"") {
    FeatureAttributes a;
    a.name = name;
    a.form = form;
    a.remark = remark;
    return a;
}
}  // namespace

TEST(DataFileStore, NewIdsNeverRepeat) {
    CDataFileStore store;
    for (auto name : {L"a", L"b", L"c"}) ASSERT_TRUE(store.CreateFeature(Named(name), nullptr));
    EXPECT_EQ(store.GetFeature(0)->attributes.id, 1);
    ASSERT_TRUE(store.DeleteFeature(store.GetFeature(0)));
    ASSERT_TRUE(store.CreateFeature(Named(L"d"), nullptr));
    EXPECT_EQ(store.CurrentFeature()->attributes.id, 4);  // highest + 1, not count + 1
    EXPECT_EQ(store.FindFeatureById(3)->attributes.name, L"c");
    EXPECT_FALSE(store.DeleteFeature(nullptr));
    CFeature stranger;
    EXPECT_FALSE(store.DeleteFeature(&stranger));
}

TEST(DataFileStore, FindByIdPrefersTheLastTenth) {
    CDataFileStore store;
    for (int i = 0; i < 25; ++i) store.CreateFeature(Named(L"f"), nullptr);
    // Give two features the same id: one early, one in the last tenth (positions 22-24).
    store.GetFeature(2)->attributes.id = 99;
    store.GetFeature(23)->attributes.id = 99;
    EXPECT_EQ(store.FindFeatureById(99), store.GetFeature(23));
    store.GetFeature(23)->attributes.id = 23;
    store.GetFeature(10)->attributes.id = 99;
    EXPECT_EQ(store.FindFeatureById(99), store.GetFeature(2));  // otherwise the earlier one
    EXPECT_EQ(store.FindFeatureById(12345), nullptr);
}

TEST(DataFileStore, FilterRulesAndExtent) {
    CDataFileStore store;
    store.CreateFeature(Named(L"xABy", kFormPoint, L"tree"), nullptr);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, 5, 7), true);
    store.CreateFeature(Named(L"Ab", kFormLine, L"road"), nullptr);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, -3, 2), true);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, 9, 1), true);
    store.CreateFeature(Named(L"zz", kFormSurface), nullptr);  // no vertices

    ElementFilterPar byName;
    byName.bByName = 1;
    byName.strName = L"ab";
    store.FilterFeatures(byName);
    EXPECT_EQ(store.GetFeature(0)->shown, 1);
    EXPECT_EQ(store.GetFeature(1)->shown, 1);
    EXPECT_EQ(store.GetFeature(2)->shown, 0);

    ElementFilterPar empty;  // no shown flag counts with filtering off
    double n0, e0, n1, e1;
    ASSERT_TRUE(store.GetExtent(empty, n0, e0, n1, e1));
    EXPECT_EQ(n0, -3);
    EXPECT_EQ(e0, 1);
    EXPECT_EQ(n1, 9);
    EXPECT_EQ(e1, 7);

    ElementFilterPar hidden = byName;
    hidden.bShowFilter = 0;  // draw exactly the features that fail
    EXPECT_FALSE(store.IsDrawn(*store.GetFeature(0), hidden));
    EXPECT_TRUE(store.IsDrawn(*store.GetFeature(2), hidden));

    ElementFilterPar recentLines;
    recentLines.bByType = 1;
    recentLines.nType = kFormLine;
    recentLines.bByRecentNum = 1;
    recentLines.nRecentNum = 2;
    store.FilterFeatures(recentLines);
    EXPECT_EQ(store.GetFeature(0)->shown, 0);  // wrong type
    EXPECT_EQ(store.GetFeature(1)->shown, 1);
    EXPECT_EQ(store.GetFeature(2)->shown, 0);

    ElementFilterPar emptyName;
    emptyName.bByName = 1;  // an empty pattern filters nothing by name
    store.GetFeature(0)->shown = 7;
    store.FilterFeatures(emptyName);
    EXPECT_EQ(store.GetFeature(0)->shown, 7);

    CDataFileStore bare;
    bare.CreateFeature(Named(L"nothing"), nullptr);
    EXPECT_FALSE(bare.GetExtent(empty, n0, e0, n1, e1));
    EXPECT_EQ(n0 + e0 + n1 + e1, 0.0);
}
