/*
 * Verifies text conversion between wide strings, the device's GBK code page, UTF-8 and UTF-16,
 * together with case-blind comparison. The GBK table is compared with Python's codec, and
 * hand-picked cases cover replacement characters, buffer sizes and error codes. The expectations
 * depend on wchar_t holding a whole code point, so a character beyond U+FFFF is one element.
 * Lenient conversions substitute bad input, whereas the strict UTF-8 one rejects it.
 */
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Opened as binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which the size check in the caller turns into a failure.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every valid two-byte GBK code, decoded by Python's cp936 codec (an independent
// implementation), must convert the same way in both directions.
TEST(GbkText, AgreesWithPythonCodecOnEveryTwoByteCode)
{
    // Files of this process: builds of other kinds may run this test at the same time.
    const std::string stem = testing::TempDir() + "gbk_codes_" + std::to_string(getpid());
    const std::string gbkPath = stem + ".bin";
    const std::string utf8Path = stem + ".txt";
    const std::string command = "/usr/bin/python3 " PELAGOR_TEST_DATA "/platform_base/gbk_table.py " + gbkPath + " "
                                + utf8Path;
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 peer missing or failed";
    const std::string gbk = ReadFile(gbkPath);
    const std::wstring expected = Utf8ToWide(ReadFile(utf8Path));
    // Guards against an empty or truncated table, with which the two comparisons below could pass
    // while proving nothing.
    ASSERT_GT(expected.size(), 21000u);

    EXPECT_EQ(MbToWide(gbk), expected);
    EXPECT_EQ(WideToMb(expected), gbk);
    std::remove(gbkPath.c_str());
    std::remove(utf8Path.c_str());
}

TEST(GbkText, ReplacementRules)
{
    struct WideCase {
        std::wstring wide;
        std::string mb;
    };
    // A character that GBK cannot express becomes one '?', and its neighbours are kept. The
    // literal after \x0E01 is split because a hex escape would otherwise swallow the 'b' as a
    // further digit.
    const std::vector<WideCase> toMb = {
        {L"Pt1,2.5", "Pt1,2.5"},
        {L"点名", "\xB5\xE3\xC3\xFB"},
        {L"a\x0E01" L"b", "a?b"},                    // Thai: not in GBK
        {L"x\x1F600y", "x?y"},                       // outside the BMP
        {std::wstring(L"1") + wchar_t(0xD800), "1?"}, // lone surrogate value
        {std::wstring(1, wchar_t(0x110000)), "?"},    // beyond Unicode
        {L"\x20AC", "\x80"},                         // the device code page's euro sign
    };
    for (const auto& c : toMb)
        EXPECT_EQ(WideToMb(c.wide), c.mb) << testing::PrintToString(c.mb);

    // A bad byte costs one '?' and decoding resumes at the next byte. In "\x81 z" the space cannot
    // be a trail byte, so it must come out as itself and not vanish with the lead byte.
    const std::vector<WideCase> toWide = {
        {L"ab中cd", "ab\xD6\xD0" "cd"},
        {L"?", "\xFF"},      // never a valid byte
        {L"a?", "a\x81"},    // lead byte cut off at the end
        {L"? z", "\x81 z"},  // lead byte followed by an invalid trail: one '?', the rest kept
        {L"??", "\xFF\xFF"}, // one '?' per bad byte
        {L"€", "\x80"},
    };
    for (const auto& c : toWide)
        EXPECT_EQ(MbToWide(c.mb), c.wide) << testing::PrintToString(c.mb);
}

TEST(GbkText, WideCharToMultiByteFollowsDeviceSemantics)
{
    // In GBK this is D6 D0 41, and the terminating zero makes 4 bytes. A length of -1 means the
    // text is zero-terminated and the terminator is converted and counted too.
    const wchar_t* text = L"中A";  // 3 bytes + terminator
    char buf[16];

    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0), 4) << "query includes the terminator";
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("\xD6\xD0" "A", 4));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 1, buf, sizeof buf), 2) << "explicit length: no terminator";

    // One byte short of the 4 required: the call returns 0 with an error, not a truncated count.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // With an explicit length a zero is ordinary data, so conversion does not stop at it and 3
    // bytes come out.
    const wchar_t withNul[] = {L'a', 0, L'b'};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, withNul, 3, buf, sizeof buf), 3) << "explicit length is exact";

    for (int badLength : {0, -2}) {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, badLength, buf, sizeof buf), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(1252 + 1, 0, text, -1, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    BOOL used = FALSE;
    const char star = '*';
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\x0E01", 2, buf, sizeof buf, &star, &used), 2);
    EXPECT_EQ(std::string(buf, 2), "a*");
    EXPECT_TRUE(used);
    // The flag is still TRUE from the call above, so this shows that it is written on each of
    // these calls, not just when a substitution happens.
    WideCharToMultiByte(CP_ACP, 0, L"ab", 2, buf, sizeof buf, nullptr, &used);
    EXPECT_FALSE(used);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"中", -1, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf), "\xE4\xB8\xAD");
}

TEST(GbkText, MultiByteToWideCharFollowsDeviceSemantics)
{
    const char* bytes = "\xD6\xD0" "A";
    wchar_t buf[8];

    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, buf, 3), 3);
    EXPECT_EQ(std::wstring(buf), L"中A");
    // Two bytes make one character, and no terminator is written, so just buf[0] is compared.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 2, buf, 8), 1);
    EXPECT_EQ(buf[0], L'中');

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, buf, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Utf8Text, HostNamesRoundTripAndBadBytesAreCaught)
{
    const std::wstring name = L"项目 Job1 \x1F600.plp";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(name)), name);

    struct Bad {
        std::string bytes;
        std::wstring lenient;
    };
    // Lenient decoding gives one U+FFFD per rejected byte, not per sequence: the three bytes of
    // the encoded surrogate give three. The strict form must refuse the same input.
    const std::vector<Bad> bad = {
        {"a\xFF", L"a\xFFFD"},
        {"\xC0\xAF", L"\xFFFD\xFFFD"},         // overlong '/'
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"}, // encoded surrogate
        {"\xE4\xB8", L"\xFFFD\xFFFD"},         // cut off
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"}, // beyond U+10FFFF
    };
    for (const auto& b : bad) {
        std::wstring out;
        EXPECT_FALSE(Utf8ToWideStrict(b.bytes, out)) << testing::PrintToString(b.bytes);
        EXPECT_EQ(Utf8ToWide(b.bytes), b.lenient) << testing::PrintToString(b.bytes);
    }
}

TEST(Utf16Text, SurrogatePairsAndLoneHalves)
{
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, giving D83D
    // and DE00.
    EXPECT_EQ(WideToUtf16(L"A\x1F600"), std::u16string(u"A\xD83D\xDE00"));
    EXPECT_EQ(Utf16ToWide(u"A\xD83D\xDE00"), std::wstring(L"A\x1F600"));
    EXPECT_EQ(Utf16ToWide(std::u16string(u"x") + char16_t(0xDC00)), std::wstring(L"x\xFFFD"));
    // The unpaired high half is replaced alone; the 'y' after it must not be consumed as its
    // partner.
    EXPECT_EQ(Utf16ToWide(std::u16string(1, char16_t(0xD83D)) + u"y"), std::wstring(L"\xFFFDy"));
}

TEST(CaseFolding, NamesCompareWithoutRegardToCase)
{
    struct Pair {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    // Folding works one character to one character. "straße" has 6 characters and "STRASSE" 7, so
    // they cannot match.
    const Pair cases[] = {
        {L"Job1.PLP", L"job1.plp", true},
        {L"ΑΒΓ.dat", L"αβγ.DAT", true},  // Greek
        {L"ПРОЕКТ", L"проект", true},     // Cyrillic
        {L"ＡＢ", L"ａｂ", true},           // full-width Latin
        {L"Ünïcode", L"üNÏCODE", true},
        {L"测量点", L"测量点", true},
        {L"测量点", L"测量站", false},
        {L"straße", L"STRASSE", false},   // simple folding only: lengths differ
        {L"a", L"ab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << testing::PrintToString(std::wstring(c.a));
    EXPECT_EQ(ToUpperChar(L'ß'), L'ß');
    // This pair lies 0x50 apart (U+0451 and U+0401), unlike basic Latin with 0x20, so a fixed
    // offset would not do.
    EXPECT_EQ(ToUpperChar(L'ё'), L'Ё');
}

} // namespace
