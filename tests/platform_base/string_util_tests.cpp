/*
 * Pins down the string helpers, whose index and clamping rules follow CString. The tests pass
 * small literals, often with a Chinese character, and compare both the return value and the string
 * changed in place. Searches return -1 for no match, and out-of-range positions give an empty or
 * shortened result.
 */
#include "platform/base/StringUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtil, TrimAndCase)
{
    std::wstring s = L" \t 点 P1 \r\n";
    EXPECT_EQ(Trim(s), L"点 P1");
    std::wstring left = L"  x ";
    EXPECT_EQ(TrimLeft(left), L"x ");
    std::wstring right = L"  x ";
    EXPECT_EQ(TrimRight(right), L"  x");
    std::wstring blanks = L" \t ";
    EXPECT_EQ(Trim(blanks), L"");
    std::wstring quoted = L"\"name\",";
    // The second argument is a set of characters, not a prefix: the quote and the comma are
    // removed from either end in whatever order they occur.
    EXPECT_EQ(Trim(quoted, L"\","), L"name");

    std::wstring u = L"job1.plp ä 点";
    EXPECT_EQ(MakeUpper(u), L"JOB1.PLP Ä 点");
    EXPECT_EQ(ToLower(L"ABC Ω"), L"abc ω");

    EXPECT_EQ(CompareNoCase(L"Job1.PLP", L"job1.plp"), 0);
    EXPECT_LT(CompareNoCase(L"a", L"B"), 0);
    EXPECT_GT(CompareNoCase(L"b", L"A"), 0);
    EXPECT_LT(CompareNoCase(L"ab", L"ABC"), 0);
    EXPECT_GT(Compare(L"a", L"B"), 0);  // ordinal: lower case sorts after upper
    // Six characters cover "$GPGGA"; eight reach the digits 1 and 2, which differ.
    EXPECT_EQ(CompareNoCaseN(L"$GPGGA,1", L"$gpgga,2", 6), 0);
    EXPECT_NE(CompareNoCaseN(L"$GPGGA,1", L"$gpgga,2", 8), 0);
}

TEST(StringUtil, FindAndSubstringsClampLikeCString)
{
    const std::wstring s = L"a,b,,点";
    EXPECT_EQ(Find(s, L','), 1);
    EXPECT_EQ(Find(s, L',', 2), 3);
    EXPECT_EQ(Find(s, L"点"), 5);
    EXPECT_EQ(Find(s, L'x'), -1);
    EXPECT_EQ(Find(s, L',', 99), -1);
    // A negative start finds nothing, whereas Mid treats a negative start as 0: Mid(s, -3, 2)
    // still takes two characters, "a,".
    EXPECT_EQ(Find(s, L',', -1), -1);
    EXPECT_EQ(ReverseFind(s, L','), 4);
    EXPECT_EQ(ReverseFind(s, L'x'), -1);

    EXPECT_EQ(Mid(s, 2), L"b,,点");
    EXPECT_EQ(Mid(s, 2, 1), L"b");
    EXPECT_EQ(Mid(s, 4, 100), L",点");
    EXPECT_EQ(Mid(s, 100), L"");
    EXPECT_EQ(Mid(s, -3, 2), L"a,");
    EXPECT_EQ(Mid(s, 1, -1), L"");
    EXPECT_EQ(Left(s, 3), L"a,b");
    EXPECT_EQ(Left(s, 99), s);
    EXPECT_EQ(Left(s, -1), L"");
    EXPECT_EQ(Right(s, 2), L",点");
    EXPECT_EQ(Right(s, 99), s);
}

TEST(StringUtil, ReplaceRemoveAndExtract)
{
    std::wstring s = L"aXbXXc";
    EXPECT_EQ(Replace(s, L"X", L"--"), 3);
    EXPECT_EQ(s, L"a--b----c");
    // Replaced text is not scanned again: "----" becomes "--", which stays although it matches the
    // pattern.
    EXPECT_EQ(Replace(s, L"--", L"-"), 3);
    EXPECT_EQ(s, L"a-b--c");
    EXPECT_EQ(Replace(s, L"", L"z"), 0);
    std::wstring aaa = L"aaa";
    EXPECT_EQ(Replace(aaa, L"aa", L"b"), 1);  // non-overlapping, left to right
    EXPECT_EQ(aaa, L"ba");
    EXPECT_EQ(Replace(s, L'-', L'+'), 3);
    EXPECT_EQ(s, L"a+b++c");
    EXPECT_EQ(Remove(s, L'+'), 3);
    EXPECT_EQ(s, L"abc");

    struct Field {
        int index;
        bool found;
        const wchar_t* text;
    };
    // The trailing separator opens one more field, so "P1,,3.5," has fields 0 to 3 and the last is
    // empty but found. Index 4 is not found, and the output is emptied.
    const Field fields[] = {{0, true, L"P1"}, {1, true, L""}, {2, true, L"3.5"}, {3, true, L""}, {4, false, L""},
                            {-1, false, L""}};
    for (const auto& f : fields) {
        std::wstring out = L"stale";
        EXPECT_EQ(ExtractSubString(out, L"P1,,3.5,", f.index, L','), f.found) << f.index;
        EXPECT_EQ(out, f.text) << f.index;
    }
    std::wstring out;
    EXPECT_TRUE(ExtractSubString(out, L"", 0, L','));
    EXPECT_EQ(out, L"");
}

} // namespace
