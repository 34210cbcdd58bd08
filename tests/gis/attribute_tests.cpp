#include <gtest/gtest.h>

#include "gis/FieldTable.h"

using namespace pelagor::gis;

TEST(GisFieldTable, NamesAreCutToTenBytesOnCharacterBoundaries) {
    CFieldTable t;
    // 12 ASCII bytes keep their first 10.
    EXPECT_EQ(t.AddField("ABCDEFGHIJKL", "x", kFieldInt, 5)->GetName(), "ABCDEFGHIJ");
    // "ABCDEFGHI" + a GBK character (2 bytes): the character does not fit and is not halved.
    const std::string gbk = "ABCDEFGHI\xC3\xFB";
    EXPECT_EQ(t.AddField(gbk, gbk, kFieldString, 5)->GetName(), "ABCDEFGHI");
    // Five GBK characters are exactly ten bytes.
    const std::string five = "\xB5\xE3\xB5\xE3\xB5\xE3\xB5\xE3\xB5\xE3";
    EXPECT_EQ(t.AddField(five, "", kFieldString, 5)->GetName(), five);
}

TEST(GisFieldTable, AliasKeepsElevenBytesAndCutsLongerToTen) {
    CFieldDef def("N", "ABCDEFGHIJK", kFieldInt, 3);
    EXPECT_EQ(def.GetAlias(), "ABCDEFGHIJK");
    def.SetAlias("ABCDEFGHIJKL");
    EXPECT_EQ(def.GetAlias(), "ABCDEFGHIJ");
}

TEST(GisFieldTable, LookupIsCaseSensitiveAndRangeChecked) {
    CFieldTable t;
    t.AddField("Name", "Name", kFieldString, 10);
    EXPECT_EQ(t.IndexOf("NAME"), -1);
    EXPECT_EQ(t.IndexOf("Name"), 0);
    EXPECT_NE(t.Find("Name"), nullptr);
    EXPECT_EQ(t.Find("NAME"), nullptr);
    EXPECT_EQ(t.GetAt(1), nullptr);
    EXPECT_EQ(t.GetAt(-1), nullptr);
}

TEST(GisFieldValue, TextForms) {
    CFieldValue v;
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetDouble(), 0.0);
    EXPECT_EQ(v.ToText(), "");
    struct Case {
        double value;
        const char* text;
    } doubles[] = {{3.5, "3.50000000"}, {0.00125, "0.00125000"}, {-2.25, "-2.25000000"}, {0.0, "0.00000000"}};
    for (const auto& c : doubles) {
        v.SetDouble(c.value);
        EXPECT_EQ(v.ToText(), c.text);
    }
    v.SetInt(-42);
    EXPECT_EQ(v.ToText(), "-42");
    v.SetText("A.100");
    EXPECT_EQ(v.ToText(), "A.100");
    EXPECT_EQ(v.GetValueType(), CFieldValue::kText);
}

TEST(GisFeatureRecord, SlotsAreFixedWhenTheRecordIsMade) {
    CFieldTable t;
    t.AddField("A", "A", kFieldInt, 5);
    CFeatureRecord early(1, &t);
    t.AddField("B", "B", kFieldInt, 5);
    CFeatureRecord late(2, &t);
    EXPECT_NE(early.GetValue(0), nullptr);
    EXPECT_EQ(early.GetValue(1), nullptr);  // added after the record: no slot
    EXPECT_EQ(early.GetValueByName("B"), nullptr);
    EXPECT_NE(late.GetValueByName("B"), nullptr);
    EXPECT_EQ(late.GetValueByName("C"), nullptr);
    EXPECT_EQ(late.GetValue(-1), nullptr);
}

TEST(GisDbfRows, FieldsPastTheRowAreNeverRead) {
    // A 6-byte row: "  42AB". The third field claims 4 bytes from offset 4, the
    // fourth starts beyond the row; both stay empty instead of reading the
    // bytes that follow (the next row, or past the buffer for the last one).
    CDbfRows rows({{kFieldInt, 0, 4}, {kFieldString, 4, 2}, {kFieldString, 4, 4}, {kFieldInt, 9, 1}}, 6);
    const uint32_t first = rows.Append("  42AB");
    rows.Append("  77CD");
    CFieldValue v[4];
    rows.Fill(first, v, 4);
    EXPECT_EQ(v[0].GetInt(), 42);
    EXPECT_EQ(v[1].ToText(), "AB");
    EXPECT_EQ(v[2].ToText(), "");
    EXPECT_EQ(v[3].ToText(), "");
    CFieldValue one;
    EXPECT_TRUE(rows.FillOne(1, 1, one));
    EXPECT_EQ(one.ToText(), "CD");
    EXPECT_FALSE(rows.FillOne(1, 2, one));
    EXPECT_FALSE(rows.FillOne(1, 3, one));
    EXPECT_FALSE(rows.FillOne(2, 0, one));  // no third row
}
