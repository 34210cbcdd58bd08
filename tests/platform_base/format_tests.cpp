/*
 * Drives FormatW and the number parsers with known inputs and compares the results exactly. The
 * formatting tests take numeric conversions from a table file and the string, width and length
 * rules from cases written here. The parsing tests set two families apart: the CRT-like functions
 * read a leading number and ignore what follows, while the Parse functions accept a whole text or
 * return no value. The tests share no state and can run in any order.
 */
#include "platform/base/Format.h"

#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Numeric conversions against a table Python's printf-compatible formatting made
// (tests/data/platform_base/make_format_cases.py).
TEST(FormatW, NumbersMatchPeerTable)
{
    // The macro must be a string literal, since it is joined to the path at compile time.
    std::ifstream in(PELAGOR_TEST_DATA "/platform_base/format_cases.txt");
    ASSERT_TRUE(in) << "missing format_cases.txt";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // A row is format, kind, value and expected text. Only the first three tabs separate them,
        // so the expected text runs to the end of the line, padding included.
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        ASSERT_NE(t3, std::string::npos) << line;
        const std::wstring fmt = Utf8ToWide(line.substr(0, t1));
        const char kind = line[t1 + 1];
        const std::string value = line.substr(t2 + 1, t3 - t2 - 1);
        const std::wstring expected = Utf8ToWide(line.substr(t3 + 1));
        std::wstring got;
        // The kind column sets the width and signedness of the argument handed to FormatW: i and u
        // pass 32 bits, q passes 64, and other kinds pass a double.
        switch (kind) {
        case 'i': got = FormatW(fmt.c_str(), static_cast<int32_t>(std::stoll(value))); break;
        case 'u': got = FormatW(fmt.c_str(), static_cast<uint32_t>(std::stoull(value))); break;
        case 'q': got = FormatW(fmt.c_str(), static_cast<int64_t>(std::stoll(value))); break;
        default: got = FormatW(fmt.c_str(), std::strtod(value.c_str(), nullptr)); break;
        }
        EXPECT_EQ(got, expected) << line;
        ++checked;
    }
    // Without a lower bound, an empty or shortened table would pass with little or nothing
    // compared.
    EXPECT_GT(checked, 300);
}

TEST(FormatW, DeviceStringConventions)
{
    // Spelled as bytes because a narrow literal would carry the compiler's own character set, not
    // GBK.
    const char* gbk = "\xB5\xE3"; // 点
    struct Case {
        std::wstring got;
        std::wstring expected;
    };
    // The calls run while the list is built, before the first comparison. Some results worth
    // tracing: 70000 - 65536 = 4464 for the h length; 0.0005 prints as 0.001 because its nearest
    // double lies just above the tie; for %y the 5 is left for the %d that follows. For NaN only
    // the first three characters count.
    const std::vector<Case> cases = {
        {FormatW(L"%s", L"点名"), L"点名"},                  // %s is wide in a wide format
        {FormatW(L"%S|%hs", gbk, "ab"), L"点|ab"},           // %S / %hs narrow, GBK
        {FormatW(L"%ls|%ws", L"x", L"y"), L"x|y"},
        {FormatW(L"[%-10s]", L"P1"), L"[P1        ]"},
        {FormatW(L"[%10s]", L"北京"), L"[        北京]"},      // widths count characters
        {FormatW(L"[%.2s]", L"abcdef"), L"[ab]"},
        {FormatW(L"%c%c", L'N', L'度'), L"N度"},               // %c wide
        {FormatW(L"%C", 'Z'), L"Z"},
        {FormatW(L"[%3c]", L'E'), L"[  E]"},
        {FormatW(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {FormatW(L"100%%"), L"100%"},
        {FormatW(L"[%*d|%-*d|%.*f]", 4, 7, 3, 1, 2, 3.14159), L"[   7|1  |3.14]"},
        {FormatW(L"[%*d]", -4, 7), L"[7   ]"},                 // negative '*' width left-aligns
        {FormatW(L"%lx", 0xC0FFEEu), L"c0ffee"},
        {FormatW(L"%#x|%#x|%#o", 0u, 255u, 10u), L"0|0xff|012"},  // C's alternate forms              // 'l' is 32 bits, as on the device
        {FormatW(L"%I64X", 0x123456789ABCDEFULL), L"123456789ABCDEF"},
        {FormatW(L"%zu", static_cast<size_t>(12345678901ULL)), L"12345678901"},
        {FormatW(L"%hd|%hu", 70000, 70000), L"4464|4464"},    // h truncates to 16 bits
        {FormatW(L"%d %s %.3f", 3, L"点", 0.0005), L"3 点 0.001"},
        {FormatW(L"%y%d", 5), L"%y5"},                         // unknown: copied, no argument taken
        {FormatW(L"end%"), L"end%"},
        {FormatW(L"%.2f", NAN).substr(0, 3), L"nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// Results far longer than a typical fixed buffer must arrive whole. The expected sizes are 1 + 1 +
// 300 = 302 for one digit, the point and 300 decimals, and 301 + 1 + 6 = 308 for 1e300 with the
// default six decimals.
TEST(FormatW, LongOutputIsNotCut)
{
    const std::wstring longText(5000, L'字');
    EXPECT_EQ(FormatW(L"<%s>", longText.c_str()), L"<" + longText + L">");
    EXPECT_EQ(FormatW(L"%.300f", 1.0).size(), 302u);
    EXPECT_EQ(FormatW(L"%f", 1e300).size(), 308u);
}

TEST(NumberParsing, CrtStyleLeadingNumber)
{
    struct IntCase {
        const wchar_t* text;
        int32_t value;
    };
    // Leading blanks and a sign are taken, reading stops at the first other character, no digits
    // gives 0, and values out of range stick at the nearest limit. "0x10" is 0 because base ten
    // stops at the x.
    const IntCase ints[] = {
        {L"42", 42}, {L"  -17abc", -17}, {L"+5", 5}, {L"abc", 0}, {L"", 0},
        {L"99999999999", INT32_MAX}, {L"-99999999999", INT32_MIN}, {L"0x10", 0}, {L"\t 3.9", 3},
    };
    for (const auto& c : ints)
        EXPECT_EQ(_wtoi(c.text), c.value) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(AtoI(" 123xyz"), 123);

    struct RealCase {
        const wchar_t* text;
        double value;
        size_t consumed;
    };
    // The consumed count runs from the start of the text, skipped blanks included: " -0.5e2x"
    // gives 7. An exponent without digits is handed back, so "1e" consumes 1.
    const RealCase reals[] = {
        {L"3.25", 3.25, 4}, {L" -0.5e2x", -50.0, 7}, {L"1e", 1.0, 1}, {L".5", 0.5, 2}, {L"5.", 5.0, 2},
        {L"abc", 0.0, 0}, {L"-", 0.0, 0}, {L"114.123456789012", 114.123456789012, 16}, {L"1,5", 1.0, 1},
        {L"1e400", HUGE_VAL, 5}, {L"inf", 0.0, 0},
    };
    for (const auto& c : reals) {
        const wchar_t* end = nullptr;
        EXPECT_EQ(WcsToD(c.text, &end), c.value) << testing::PrintToString(std::wstring(c.text));
        // The end pointer must be set even when nothing parses; it then equals the start and the
        // difference is 0.
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(_wtof(c.text), c.value);
    }
    EXPECT_EQ(AtoF("2.5m"), 2.5);

    const wchar_t* end = nullptr;
    EXPECT_EQ(WcsToL(L"  12z", &end, 10), 12);
    EXPECT_EQ(*end, L'z');
    EXPECT_EQ(WcsToL(L"ff", &end, 16), 255);
    // Base 0 takes the base from the prefix: 0x means 16 and a leading 0 means 8.
    EXPECT_EQ(WcsToL(L"0x1F", &end, 0), 31);
    EXPECT_EQ(WcsToL(L"010", &end, 0), 8);
    const wchar_t* none = L"  x";
    EXPECT_EQ(WcsToL(none, &end, 10), 0);
    // With no digits the end goes back to the very start, before the skipped blanks.
    EXPECT_EQ(end, none);
}

TEST(NumberParsing, WholeTextParsingSaysWhetherItParsed)
{
    EXPECT_EQ(ParseInt32(L" 12 "), 12);
    EXPECT_EQ(ParseInt32(L"-2147483648"), INT32_MIN);
    EXPECT_EQ(ParseInt64(L"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseDouble(L"-0.125"), -0.125);
    EXPECT_EQ(ParseDouble(L"1.5E+3"), 1500.0);
    // Surrounding blanks are accepted above, but blanks inside, trailing text and overflow give no
    // value. 2147483648 is one past the limit and is refused here, where _wtoi would clamp it.
    for (const wchar_t* bad : {L"", L"  ", L"12a", L"1 2", L"2147483648", L"abc", L"--1", L"0x10"})
        EXPECT_FALSE(ParseInt32(bad).has_value()) << testing::PrintToString(std::wstring(bad));
    EXPECT_FALSE(ParseInt64(L"9223372036854775808").has_value());
    for (const wchar_t* bad : {L"", L"1.2.3", L"1e999", L"nan", L"1,5", L".", L"e5"})
        EXPECT_FALSE(ParseDouble(bad).has_value()) << testing::PrintToString(std::wstring(bad));
}

} // namespace
