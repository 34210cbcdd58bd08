/*
 * Sentences built from a solution record are checked in two ways: against exact text, and by
 * letting gpsd parse them. The exact tests cover the forms before a fix, a full differential fix,
 * and a record with solution type 0 whose time and latitude sit on rounding edges. The gpsd test
 * sends sentences through a pty from a writer thread while gpspipe collects the reports. Wherever
 * a fix is expected, SetSolution has to come before the Build calls.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "receiver/link/NmeaOutput.h"
#include "tests/link/LinkTestSupport.h"

namespace {
SolutionRecord Fix() {
    SolutionRecord r;
    r.valid = 1;
    r.latitude = 22.5;
    r.longitude = -113.25;
    r.height = 12.5;
    r.hdop = 1.04;
    r.vdop = 1.5;
    r.pdop = 1.83;
    r.satsUsed = 9;
    r.satsTracked = 10;
    r.solutionType = 4;
    r.diffAge = 3;
    r.utcYear = 2026;
    r.utcMonth = 12;
    r.utcDay = 31;
    r.utcHour = 8;
    r.utcMinute = 5;
    r.utcSecond = 7.25;
    // The expected GSV text follows from these formulas: index 8 gives PRN 10, elevation 50 and
    // azimuth 240, and its SNR of 40.5 is printed as 41.
    for (int i = 0; i < 10; ++i) {
        r.satellites[static_cast<size_t>(i)].prn = 2 + i;
        r.satellites[static_cast<size_t>(i)].elevation = 10 + i * 5;
        r.satellites[static_cast<size_t>(i)].azimuth = 30 * i;
        r.satellites[static_cast<size_t>(i)].snr = 40.5;
    }
    return r;
}
}  // namespace

TEST(Nmea, EmptyFormsBeforeTheFirstFix) {
    CNmeaOutput out;
    EXPECT_EQ(out.BuildGGA(), L"$GPGGA,,,,,,,,,,,,,,*56\r\n");
    EXPECT_EQ(out.BuildGLL(), L"$GPGLL,,,,,,*50\r\n");
    EXPECT_EQ(out.BuildZDA(), L"$GPZDA,,,,,,*48\r\n");
    EXPECT_EQ(out.BuildRMC(), L"$GPRMC,,,,,,,,,,,*67\r\n");
    EXPECT_EQ(out.BuildGSA(), L"$GPGSA,M,3,,,,,,,,,,,,,9999.0,9999.0,0.0*3E\r\n");
    EXPECT_EQ(out.BuildGSV(), L"$GPGSV,1,1,00,,,,*79\r\n");
    // Ties the helper to a literal checksum, because the tests below build their expected
    // sentences with it. Its input ends in the asterisk.
    EXPECT_EQ(AppendNmeaChecksum(L"$GPGGA,,,,,,,,,,,,,,*"), L"$GPGGA,,,,,,,,,,,,,,*56\r\n");
}

TEST(Nmea, SentencesOfAFix) {
    CNmeaOutput out;
    out.SetSolution(Fix());
    // Padded seconds, HDOP in the HDOP field, quality 2 for a differential fix.
    EXPECT_EQ(out.BuildGGA(), AppendNmeaChecksum(L"$GPGGA,080507.25,2230.000000,N,11315.000000,W,2,09,1.0,12.50,M,0.00,M,3,*"));
    EXPECT_EQ(out.BuildRMC(), AppendNmeaChecksum(L"$GPRMC,080507.25,A,2230.000000,N,11315.000000,W,0.000,0.0,311226,0.0,E*"));
    std::wstring gsv = out.BuildGSV();
    EXPECT_EQ(gsv.substr(0, 15), L"$GPGSV,3,1,10,0");
    // Ten satellites at four a sentence need three sentences, so the last one carries only the two
    // left over.
    EXPECT_NE(gsv.find(L"$GPGSV,3,3,10,10,50,240,41,11,55,270,41*"), std::wstring::npos);
    EXPECT_EQ(out.BuildGSA().substr(0, 11), L"$GPGSA,M,3,");

    // The position is still in the record, yet GGA and GSV fall back to their empty forms, while
    // GLL keeps the coordinates and marks them V.
    SolutionRecord r = Fix();
    r.satsUsed = 3;
    r.solutionType = 0;
    r.utcHour = 23;
    r.utcMinute = 59;
    r.utcSecond = 59.996;  // rounds to the next day
    r.latitude = 29.99999999999;  // minutes round to 60: carried into the degrees
    out.SetSolution(r);
    EXPECT_EQ(out.BuildGGA(), L"$GPGGA,,,,,,,,,,,,,,*56\r\n");
    EXPECT_EQ(out.BuildZDA(), AppendNmeaChecksum(L"$GPZDA,000000.00,01,01,2027,,*"));
    EXPECT_EQ(out.BuildGLL(), AppendNmeaChecksum(L"$GPGLL,3000.000000,N,11315.000000,W,000000.00,V*"));
    EXPECT_EQ(out.BuildGSV(), L"$GPGSV,1,1,00,,,,*79\r\n");
}

// gpsd reads our sentences from a pty and must report our position and time
// without complaining about any sentence.
TEST(Nmea, GpsdAcceptsTheOutput) {
    // gpsd opens the slave end by name as if it were a serial receiver, and the test writes to the
    // master end.
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string logPath = "/tmp/pelagor-gpsd-" + std::to_string(getpid()) + ".log";
    PeerProcess gpsd("gpsd -N -n -b -S " + std::to_string(port) + " " + name + " > " + logPath + " 2>&1");
    ASSERT_TRUE(WaitForListener(port)) << "gpsd did not answer on port " << port << "\n"
                                           << RunCommand("cat " + logPath);

    CNmeaOutput out;
    SolutionRecord r = Fix();
    std::atomic<bool> stop{false};
    // RunCommand blocks until gpspipe ends, so the sentences have to come from another thread. Use
    // no ASSERT before the join: an early return would destroy a joinable thread and end the
    // program.
    std::thread writer([&] {
        // Until gpspipe has its lines, within the tests' limit.
        const auto end = std::chrono::steady_clock::now() + kWaitLimit;
        for (int i = 0; !stop && std::chrono::steady_clock::now() < end; ++i) {
            // Seconds run from 7.25 to 56.25 and then start over, so the minute stays 08:05 as the
            // check on the TPV time expects.
            r.utcSecond = 7.25 + i % 50;
            out.SetSolution(r);
            std::wstring text = out.BuildGGA() + out.BuildRMC() + out.BuildZDA() + out.BuildGLL() + out.BuildGSA() + out.BuildGSV();
            std::string bytes(text.begin(), text.end());
            if (write(master, bytes.data(), bytes.size()) < 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::string tpv = RunCommand("timeout 60 gpspipe -w -n 12 localhost:" + std::to_string(port));
    stop = true;
    writer.join();
    // Closed only after the join, so the writer cannot write to a closed descriptor.
    close(master);
    close(slave);
    EXPECT_NE(tpv.find("\"class\":\"TPV\""), std::string::npos) << tpv;
    EXPECT_NE(tpv.find("\"lat\":22.5"), std::string::npos) << tpv;
    EXPECT_NE(tpv.find("\"lon\":-113.25"), std::string::npos) << tpv;
    EXPECT_NE(tpv.find("2026-12-31T08:05"), std::string::npos) << tpv;
    std::string log = RunCommand("cat " + logPath);
    std::remove(logPath.c_str());
    EXPECT_EQ(log.find("checksum"), std::string::npos) << log;
    EXPECT_EQ(log.find("malformed"), std::string::npos) << log;
}
