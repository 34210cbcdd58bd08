/*
 * Checks the text files that templates and option lists become, by comparing exact bytes after a
 * save and by loading hand-written bytes. The fixture's byte helpers stay apart from the library's
 * reader and writer, so a mistake those two share cannot hide. One test covers template lists,
 * loading and moving included; the other covers a single template's plain option files.
 */
#include <gtest/gtest.h>

#include "datastore/PropertyTemplate.h"
#include "tests/datastore/StoreTestSupport.h"

using TemplateFiles = DeviceRootFixture;

TEST_F(TemplateFiles, RoundTripAndReadingRules) {
    PropertyTemplateList list;
    auto material = std::make_unique<PropertyTemplate>();
    material->strTitle = L"Material";
    material->AddOption(L"Wood");
    material->AddOption(L"");
    material->AddOption(L"钢");
    list.Add(std::move(material));
    ASSERT_TRUE(list.Save(L"\\t.pm"));
    EXPECT_EQ(ReadBytes(L"\\t.pm"), WideToMb(L"[PROPERTY   TITLE]Material\r\n[PROPERTY CONTENT]Wood\r\n[PROPERTY CONTENT]钢\r\n"));

    // The orphan option before the first title is dropped, an untagged line such as Concrete
    // becomes an option, and tags match by case, so the lowercase one is option text.
    WriteBytes(L"\\r.pm",
               "[PROPERTY CONTENT]orphan\r\n[PROPERTY   TITLE]A\r\nConcrete\r\n[PROPERTY   TITLE]\r\n"
               "[property   title]Material\r\n  \r\n[PROPERTY   TITLE]B\r\n[PROPERTY CONTENT] x \r\nlast");
    PropertyTemplateList read;
    ASSERT_TRUE(read.Load(L"\\r.pm"));
    // A bare title tag (a template saved without a title) starts a template of
    // its own: what follows never joins the template before it.
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(0)->Options(), (std::vector<std::wstring>{L"Concrete"}));
    EXPECT_EQ(read.GetAt(1)->strTitle, L"");
    EXPECT_EQ(read.GetAt(1)->Options(), (std::vector<std::wstring>{L"[property   title]Material"}));
    EXPECT_EQ(read.GetAt(2)->Options(), (std::vector<std::wstring>{L"x", L"last"}));
    EXPECT_TRUE(read.MoveUp(2));
    EXPECT_EQ(read.GetAt(1)->strTitle, L"B");
    EXPECT_FALSE(read.MoveDown(2));
    EXPECT_EQ(read.GetAt(5), nullptr);

    // Deleting every template must stick: the empty list writes an empty file.
    PropertyTemplateList none;
    ASSERT_TRUE(none.Save(L"\\t.pm"));
    EXPECT_EQ(ReadBytes(L"\\t.pm"), "");
}

TEST_F(TemplateFiles, OptionLists) {
    WriteBytes(L"\\o.txt", "one\r\n\r\n  two\rthree");
    PropertyTemplate t;
    ASSERT_TRUE(t.ImportOptions(L"\\o.txt"));
    EXPECT_EQ(t.Options(), (std::vector<std::wstring>{L"one", L"  two", L"three"}));
    PropertyTemplate empty;
    // An empty template refuses to export and creates no file, whereas an empty list saves an
    // empty file.
    EXPECT_FALSE(empty.ExportOptions(L"\\e.txt"));
    EXPECT_FALSE(Exists(L"\\e.txt"));
    ASSERT_TRUE(t.ExportOptions(L"\\e.txt"));
    EXPECT_EQ(ReadBytes(L"\\e.txt"), "one\r\n  two\r\nthree\r\n");
}
