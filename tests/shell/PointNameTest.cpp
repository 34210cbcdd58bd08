/*
 * Checks the name that follows a given point name against a table of names and expected
 * successors.
 */
#include "shell/helpers/PointName.h"

#include <gtest/gtest.h>

#include "platform/base/Text.h"

namespace {

TEST(PointNameTest, NextNameOfEveryKind) {
    // Digits at the end count up, keep their leading zeros and widen when full: P009 gives P010,
    // P999 gives P1000. The long run of nines would overflow a signed 64-bit integer. A final # is
    // stepped over, and z gains a 0.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L"0"},
        {L"A1B", L"A1C"},        {L"y", L"z"},           {L"Y", L"Z"},
        {L"z", L"z0"},           {L"Z", L"Z0"},          {L"PT", L"PU"},         {L"?", L"?0"},          {L"P-", L"P-0"},
        {L"P007", L"P008"},      {L"P009", L"P010"},     {L"P999", L"P1000"},    {L"P000", L"P001"},
        {L"A9", L"A10"},         {L"9", L"10"},          {L"0", L"1"},           {L"K12+399", L"K12+400"},
        {L"5#", L"6#"},          {L"#", L"0#"},          {L"P09#", L"P10#"},     {L"点9", L"点10"},
        {L"点", L"点0"},         {L"Ａ", L"Ａ0"},        // a full-width letter is not an ASCII letter
        {L"P99999999999999999999", L"P100000000000000000000"},
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(NextPointName(name), next) << WideToMb(name);
}

}  // namespace
