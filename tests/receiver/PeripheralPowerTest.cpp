/*
 * Runs the power switching of numbered lines and of the PCO device against a simulated driver.
 * Requests go in through CPeripheralPower, which turns a line number into the driver's own
 * identifier and remembers the state it last set; the tests then read the result code, the
 * driver's line state and its log. The log shows whether a request was sent at all, which the
 * result code alone does not.
 */
#include "receiver/PeripheralPower.h"

#include <gtest/gtest.h>

namespace {

using Profile = CSimulatedOemPower::Profile;

TEST(PeripheralPower, ReceiverLineSequenceReachesTheDriver)
{
    CSimulatedOemPower driver(Profile::kService);
    CPeripheralPower lines(driver);
    EXPECT_EQ(lines.DetectedPlatform(), CPeripheralPower::Platform::kPowerService);
    // Opening the receiver port: line 9 on, option 1, off.
    EXPECT_EQ(lines.SetPower(9, true), 0);
    EXPECT_TRUE(driver.LineOn(70));
    EXPECT_EQ(lines.SetLineOption(9, 1), 0);
    EXPECT_EQ(driver.LineOption(70), 1u);
    EXPECT_EQ(lines.SetPower(9, false), 0);
    EXPECT_FALSE(driver.LineOn(70));
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"line 70 on", "option 70 1", "line 70 off"}));
    // A request equal to the remembered state is not sent.
    EXPECT_EQ(lines.SetPower(9, false), 2);
    EXPECT_EQ(lines.SetPower(9, true), 0);
    EXPECT_EQ(lines.SetPower(9, true), 3);
    // Three entries from the first sequence plus one for the second switch-on; the requests
    // answered with 2 and 3 left no trace.
    EXPECT_EQ(driver.Log().size(), 4u);
}

TEST(PeripheralPower, ResultsAndRanges)
{
    CSimulatedOemPower driver(Profile::kService);
    CPeripheralPower lines(driver);
    EXPECT_EQ(lines.SetPower(17, true), 2);
    EXPECT_EQ(lines.SetLineOption(6, 1), 2);
    EXPECT_EQ(lines.SetLineOption(17, 1), 2);
    struct Case {
        uint32_t word;
        int power, option;
    } cases[] = {{1, 2, 2}, {3, 2, 2}, {7, 2, 1}, {8, 3, 1}, {5, 1, 1}};
    for (const Case& c : cases) {
        driver.ScriptLineResult(c.word);
        EXPECT_EQ(lines.SetPower(7, true), c.power) << c.word;
        EXPECT_FALSE(driver.LineOn(67));
        driver.ScriptLineResult(c.word);
        EXPECT_EQ(lines.SetLineOption(11, 1), c.option) << c.word;
    }
    EXPECT_EQ(CPeripheralPower::LineIdentifier(0), 63u);
    EXPECT_EQ(CPeripheralPower::LineIdentifier(6), 96u);
    EXPECT_EQ(CPeripheralPower::LineIdentifier(16), 94u);
}

TEST(PeripheralPower, WithoutTheServiceNothingIsSwitched)
{
    for (Profile p : {Profile::kNone, Profile::kRovalinkPro}) {
        CSimulatedOemPower driver(p);
        CPeripheralPower lines(driver);
        EXPECT_EQ(lines.DetectedPlatform(), p == Profile::kNone ? CPeripheralPower::Platform::kNone
                                                                : CPeripheralPower::Platform::kRovalinkPro);
        EXPECT_EQ(lines.SetPower(9, true), 1);
        EXPECT_EQ(lines.SetLineOption(9, 1), 1);
        EXPECT_TRUE(driver.Log().empty());
    }
}

TEST(PeripheralPower, PcoSwitch)
{
    CSimulatedOemPower absent(Profile::kNone, false);
    EXPECT_EQ(CPeripheralPower(absent).SetPcoPower(true), 0);  // no device counts as done

    CSimulatedOemPower driver(Profile::kService, true);
    CPeripheralPower lines(driver);
    EXPECT_EQ(lines.SetPcoPower(true), 0);
    EXPECT_TRUE(driver.PcoOn());
    EXPECT_EQ(lines.SetPcoPower(true), 0);  // already on: not sent again
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"pco on"}));
    struct Case {
        uint32_t error;
        int result;
    } cases[] = {{1, 1}, {50, 1}, {122, 1}, {170, 1}, {9, 1}, {1003, 0}};
    // Error 1003 is the one failure here that counts as done.
    for (const Case& c : cases) {
        driver.ScriptPcoError(c.error);
        EXPECT_EQ(lines.SetPcoPower(false), c.result) << c.error;
        if (c.result == 0) {
            EXPECT_EQ(lines.SetPcoPower(false), 0);
        }
        // Each case must start from on with no error scripted; otherwise the request for off could
        // match the remembered state and return 0 unsent.
        driver.ScriptPcoError(0);
        lines.SetPcoPower(true);
    }
}

}  // namespace
