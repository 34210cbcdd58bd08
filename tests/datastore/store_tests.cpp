/*
 * These tests drive CDataFileStore through features made with CreateFeature, without loading or
 * saving a file. They pin how ids are given out, how a lookup by id chooses among features that
 * share one, and how filters and the extent treat features. Positions passed to GetFeature follow
 * creation order, so the expected results depend on the order of the calls. Filter checks build on
 * the shown flags that earlier FilterFeatures calls left in the same store.
 */
#include <gtest/gtest.h>

#include <algorithm>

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
    // Ids 2 and 3 are left, so count + 1 would give 3 and collide with c.
    ASSERT_TRUE(store.CreateFeature(Named(L"d"), nullptr));
    EXPECT_EQ(store.CurrentFeature()->attributes.id, 4);  // highest + 1, not count + 1
    EXPECT_EQ(store.FindFeatureById(3)->attributes.name, L"c");
    EXPECT_FALSE(store.DeleteFeature(nullptr));
    // A feature the store does not hold is refused, as null is.
    CFeature stranger;
    EXPECT_FALSE(store.DeleteFeature(&stranger));
}

TEST(DataFileStore, FindByIdPrefersTheLastTenth) {
    CDataFileStore store;
    for (int i = 0; i < 25; ++i) store.CreateFeature(Named(L"f"), nullptr);
    // Give two features the same id: one early, one in the last tenth (positions 22-24).
    ASSERT_TRUE(store.SetFeatureId(store.GetFeature(2), 99));
    ASSERT_TRUE(store.SetFeatureId(store.GetFeature(23), 99));
    EXPECT_EQ(store.FindFeatureById(99), store.GetFeature(23));
    // Takes 99 out of the last tenth. Position 23 now shares id 23 with position 22, which does
    // not matter as only 99 is looked up.
    ASSERT_TRUE(store.SetFeatureId(store.GetFeature(23), 23));
    ASSERT_TRUE(store.SetFeatureId(store.GetFeature(10), 99));
    EXPECT_EQ(store.FindFeatureById(99), store.GetFeature(2));  // otherwise the earlier one
    EXPECT_EQ(store.FindFeatureById(12345), nullptr);
    CFeature stranger;
    EXPECT_FALSE(store.SetFeatureId(&stranger, 5));
}

// The store finds features through an index of their ids; whatever is created,
// deleted or renumbered, it answers as the search of the whole list would
// (last tenth first, then from the start) and a new id is the highest + 1.
TEST(DataFileStore, IndexAnswersAsTheSearchOfTheWholeList) {
    auto search = [](const CDataFileStore& s, int32_t id) -> CFeature* {
        const int n = s.GetFeatureCount();
        // Rounds half up: 4 features give no last tenth, 5 give one, 25 give three.
        const int tenth = static_cast<int>(n * 0.1 + 0.5);
        for (int i = std::max(n - tenth, 0); i < n; ++i)
            if (s.GetFeature(i)->attributes.id == id) return s.GetFeature(i);
        for (int i = 0; i < n; ++i)
            if (s.GetFeature(i)->attributes.id == id) return s.GetFeature(i);
        return nullptr;
    };
    CDataFileStore store;
    // A fixed seed repeats the same steps on every run, so a failing step number can be
    // reproduced.
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (int step = 0; step < 3000; ++step) {
        const int n = store.GetFeatureCount();
        const int action = next(10);
        // An empty store must create, since next(0) below would divide by zero.
        if (action < 5 || n == 0) {
            // Starting at 0 means that a list holding only negative ids still expects 1 next.
            int32_t highest = 0;
            for (int i = 0; i < n; ++i) highest = std::max(highest, store.GetFeature(i)->attributes.id);
            ASSERT_TRUE(store.CreateFeature(Named(L"f"), nullptr));
            ASSERT_EQ(store.CurrentFeature()->attributes.id, highest + 1) << "step " << step;
        } else if (action < 8) {
            ASSERT_TRUE(store.DeleteFeature(store.GetFeature(next(static_cast<unsigned>(n)))));
        } else {
            // Renumbering makes shared and negative ids, which the store never makes itself.
            ASSERT_TRUE(store.SetFeatureId(store.GetFeature(next(static_cast<unsigned>(n))), next(40) - 5));
        }
        // Renumbering yields -5 to 34, so -6 also checks an id that is never present.
        for (int32_t id = -6; id < 60; ++id)
            ASSERT_EQ(store.FindFeatureById(id), search(store, id)) << "step " << step << " id " << id;
    }
    // Clearing the store also restarts the numbering at 1.
    store.RemoveAllFeatures();
    EXPECT_EQ(store.FindFeatureById(1), nullptr);
    ASSERT_TRUE(store.CreateFeature(Named(L"again"), nullptr));
    EXPECT_EQ(store.CurrentFeature()->attributes.id, 1);
}

TEST(DataFileStore, FilterRulesAndExtent) {
    CDataFileStore store;
    store.CreateFeature(Named(L"xABy", kFormPoint, L"tree"), nullptr);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, 5, 7), true);
    store.CreateFeature(Named(L"Ab", kFormLine, L"road"), nullptr);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, -3, 2), true);
    store.CurrentFeature()->PutVertex(Fix(0, 0, 0, 9, 1), true);
    // Adds nothing to the extent, which comes from the three vertices above: 5, -3, 9 give -3 to
    // 9, and 7, 2, 1 give 1 to 7.
    store.CreateFeature(Named(L"zz", kFormSurface), nullptr);  // no vertices

    ElementFilterPar byName;
    byName.bByName = 1;
    // Matches anywhere in the name and ignores case, so both xABy and Ab pass.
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
    // The last two are positions 1 and 2. Both conditions must hold, so the surface at 2 fails by
    // type though it is recent.
    recentLines.nRecentNum = 2;
    store.FilterFeatures(recentLines);
    EXPECT_EQ(store.GetFeature(0)->shown, 0);  // wrong type
    EXPECT_EQ(store.GetFeature(1)->shown, 1);
    EXPECT_EQ(store.GetFeature(2)->shown, 0);

    ElementFilterPar emptyName;
    emptyName.bByName = 1;  // an empty pattern filters nothing by name
    // 7 is a value that filtering does not write, so finding it afterwards proves the flag was
    // left alone.
    store.GetFeature(0)->shown = 7;
    store.FilterFeatures(emptyName);
    EXPECT_EQ(store.GetFeature(0)->shown, 7);

    CDataFileStore bare;
    bare.CreateFeature(Named(L"nothing"), nullptr);
    // With no vertex the call fails and clears its outputs, which still held -3, 1, 9 and 7 from
    // above.
    EXPECT_FALSE(bare.GetExtent(empty, n0, e0, n1, e1));
    EXPECT_EQ(n0 + e0 + n1 + e1, 0.0);
}
