/*
 * Checks the command-line parser from both sides: one call with the options combined must fill the
 * matching fields, and each malformed argument list must return false and leave a message in the
 * error string.
 */
#include "shell/app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, ReadsEveryOption)
{
    CommandLineOptions o;
    std::string error;
    // --com is given twice on purpose: each use adds a port under its own number, so 1 and 5 must
    // both be there afterwards.
    ASSERT_TRUE(ParseCommandLine({"--root", "/tmp/dev", "--headless", "--com", "1=/dev/pts/7", "--com", "5=sim",
                                  "--run-for", "2.5", "--screenshot", "/tmp/s.png", "--view", "45",
                                  "--sim-epoch", "2025-12-12T00:40:00", "--position-port", "7001", "--sim-path", "walking", "--drive", "--help"},
                                 o, &error))
        << error;
    EXPECT_EQ(o.root, "/tmp/dev");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.comPorts.at(1), "/dev/pts/7");
    EXPECT_EQ(o.comPorts.at(5), "sim");
    // Asserted rather than expected, because dereferencing an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE(o.runForSeconds.has_value());
    EXPECT_DOUBLE_EQ(*o.runForSeconds, 2.5);
    EXPECT_EQ(o.screenshot, "/tmp/s.png");
    EXPECT_EQ(o.view, 45);
    ASSERT_TRUE(o.simEpoch.has_value());
    // The time text is read as UTC: 20434 days * 86400 + 2400 s for 00:40 = 1765500000.
    EXPECT_DOUBLE_EQ(*o.simEpoch, 1765500000.0);
    EXPECT_EQ(o.positionPort, 7001);
    EXPECT_EQ(o.simPath, "walking");
    EXPECT_TRUE(o.drive);
    EXPECT_TRUE(o.help);
}

TEST(CommandLine, RefusesBadInputWithAReason)
{
    // Besides missing values, these cover trailing text (2s), ports just outside 1 to 65535, two
    // options refused together, and a well-formed time at the epoch itself.
    const std::vector<std::vector<std::string>> bad = {
        {"--root"},          {"--com", "1"},        {"--com", "0=/dev/x"}, {"--com", "x=/dev/x"},
        {"--com", "3="},     {"--run-for", "-1"},   {"--run-for", "nan"},  {"--run-for", "2s"},
        {"--view", "abc"},   {"--view", "0"},       {"--screenshot"},      {"--frobnicate"},
        {"--headless", "--display"}, {"--sim-epoch", "2025-12-12"}, {"--sim-epoch", "1970-01-01T00:00:00"},
        {"--sim-epoch", "2025-12-12T00:40:00+08"}, {"--position-port", "0"}, {"--position-port", "65536"},
        {"--sim-path"}, {"--sim-path", "running"},
    };
    for (const auto& args : bad) {
        CommandLineOptions o;
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check below.
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, o, &error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}
