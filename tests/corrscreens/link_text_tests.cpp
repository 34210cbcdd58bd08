// The text rules the correction screens share: bounded lines from the link,
// the module's signal, status and configuration replies.
#include "receiver/screens/LinkText.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Hands the bytes over as one delivery and returns the lines it completed. An unfinished tail
// stays in the CLinkLines object, so successive calls act like pieces of one stream.
std::vector<std::wstring> Feed(CLinkLines& lines, const std::string& bytes)
{
    return lines.Take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

TEST(LinkText, LinesEndAtLfElseCrAndStayBounded)
{
    CLinkLines lines(200);
    EXPECT_TRUE(Feed(lines, "VARNO,CS").empty());
    // The held "VARNO,CS" is joined to this delivery. CR LF counts as one line end, and the last
    // CR ends "OK" although no LF follows.
    EXPECT_EQ(Feed(lines, "Q,23\r\nOK\r"), (std::vector<std::wstring>{L"VARNO,CSQ,23", L"OK"}));
    // Text that never ends a line comes out once it passes the bound.
    EXPECT_TRUE(Feed(lines, std::string(150, 'x')).empty());
    // 150 characters stay under the bound of 200, but 250 exceed it. The text comes out whole, not
    // cut to 200, and nothing is left pending.
    const auto out = Feed(lines, std::string(100, 'y'));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 250u);
    EXPECT_EQ(lines.Pending(), 0u);
    // At most 1000 lines a delivery; the rest waits for the next.
    EXPECT_EQ(Feed(lines, std::string(1500, '\n')).size(), 1000u);
    // An empty delivery still hands out waiting lines: 1500 - 1000 = 500. Empty lines count like
    // others.
    EXPECT_EQ(Feed(lines, "").size(), 500u);
}

TEST(LinkText, SignalValuesAndBars)
{
    struct Case {
        const wchar_t* reply;
        bool parsed;
        int value, bars;
        const wchar_t* line;
    };
    // 99 and 32 parse although they lie above the range; both give no bars, but only 99 gets the
    // "not Detected" text. Blanks around the number and a further field are accepted, a missing
    // number is not.
    const Case cases[] = {
        {L"VARNO,CSQ,99", true, 99, 0, L"Signal:Unknow or not Detected! <Range:12-31>"},
        {L"VARNO,CSQ,31", true, 31, 7, L"Signal:31 <Range:12-31>"},
        {L"VARNO,CSQ, 16 ,0", true, 16, 4, L"Signal:16 <Range:12-31>"},
        {L"VARNO,CSQ,0", true, 0, 0, L"Signal:0 <Range:12-31>"},
        {L"VARNO,CSQ,32", true, 32, 0, L"Signal:32 <Range:12-31>"},
        {L"VARNO,CSQ,", false, 0, 0, L""},
        {L"VARNO,CSQ", false, 0, 0, L""},
    };
    for (const Case& c : cases) {
        int value = -1;
        ASSERT_EQ(ParseSignal(c.reply, value), c.parsed) << c.reply;
        // A failed parse leaves no value worth checking.
        if (!c.parsed)
            continue;
        EXPECT_EQ(value, c.value) << c.reply;
        EXPECT_EQ(SignalBars(value), c.bars) << c.reply;
        EXPECT_EQ(SignalLine(value), c.line) << c.reply;
    }
}

TEST(LinkText, StatusRepliesAndAccessPoints)
{
    EXPECT_EQ(StatusLine(L"VARNO,STATUS,0"), L"Status:0-Communicating");
    EXPECT_EQ(StatusLine(L"VARNO,STATUS,4"), L"Status:4-TCP Connect Timeout, Maybe IP or Port is Wrong!");
    EXPECT_EQ(StatusLine(L"VARNO,STATUS,7"), L"Status:7-Unknow Error");
    // Without a code there is no line at all, whereas 7 still gets one.
    EXPECT_EQ(StatusLine(L"VARNO,STATUS,"), L"");
    for (const wchar_t* good : {L"cmnet", L"CMNET", L"internet", L""})
        EXPECT_FALSE(WrongCmnetAccessPoint(good)) << good;
    // A name that contains "cmnet" in any case with something added is wrong; the exact name, an
    // unrelated one or none passes.
    for (const wchar_t* wrong : {L"cmnet1", L"xCMNet", L"cmnet.gprs"})
        EXPECT_TRUE(WrongCmnetAccessPoint(wrong)) << wrong;
}

TEST(LinkText, ModuleConfigurationReplyIsShownFieldByField)
{
    // The user ends at the first colon, so the password keeps its own: "bob:pa:ss" gives "bob" and
    // "pa:ss". The access point "cmnet2" adds the warning line.
    const auto lines = ModuleConfigLines(
        L"VARNO,ALL,V2.1,SN,0,0,MODEGPRS,MODENTRIP,10.0.0.5,2101,RTCM23,bob:pa:ss,OFF,host,cmnet2,u,p");
    const std::vector<std::wstring> expected = {
        L"Connect Mode:GPRS",  L"Protocol:NTRIP",           L"IP      :10.0.0.5",
        L"Port       :2101",   L"Mount Point:RTCM23",       L"User       :bob",
        L"Password   :pa:ss",  L"APN        :cmnet2",       L"APN is Wrong, Please Check it!",
        L"APN User    : u",    L"APN Password: p"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(ModuleConfigLines(L"VARNO,READALL").empty());
}
