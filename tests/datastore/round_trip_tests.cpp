// Loading and then saving the data store's own files keeps every row that parsed
// with the same meaning and every row that did not byte for byte: checked over
// files of generated rows, whole and then mutated as damage mutates them (a byte
// changed to a NUL, a comma, a line end or a GBK lead byte, bytes dropped or
// doubled, rows repeated or cut short).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/datastore/StoreRoundTrips.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {

// One generator feeds both the file contents and the damage, so the order of the calls decides
// every later draw: adding or removing a Pick changes all the files that follow it.
class Rows {
public:
    explicit Rows(uint32_t seed) : random_(seed) {}
    // Gives 0 to n - 1, so n must be at least 1; the distribution has no valid range for Pick(0).
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string Number() {
        // The bound in Pick below is written by hand and must match the number of entries here.
        static const char* const numbers[] = {"0",      "1",    "-2.5",     "3456789.1234", "500000.000", "1e3",
                                              "39.5512", "-0",   "12abc",    "",             " 7",         "99.999"};
        return numbers[Pick(12)];
    }
    std::string Word() {
        // The entries with high bytes are two-byte sequences, so a mutation can leave half of one
        // behind.
        static const char* const words[] = {"P1", "K12", "\xb5\xe3", "tree", "a b", "[x]", "", "\xc2\xb7", "-"};
        return words[Pick(9)];
    }
    // The damage a card, a crash or a hand edit does to a file.
    std::string Mutate(std::string file) {
        // A brace list of chars gets no terminator, so sizeof is the number of choices, and the
        // NUL is one of them.
        static const char damage[] = {'\0', ',', '\r', '\n', ' ', '[', ']', '-', '.', 'e', '\x81', '\xff', '9'};
        const int changes = 1 + Pick(4);
        // A cut at offset 0 empties the file; the loop must then stop, since Pick(0) has no valid
        // range.
        for (int k = 0; k < changes && !file.empty(); ++k) {
            const size_t at = static_cast<size_t>(Pick(static_cast<int>(file.size())));
            switch (Pick(5)) {
                case 0: file[at] = damage[Pick(sizeof damage)]; break;
                case 1: file.insert(at, 1, damage[Pick(sizeof damage)]); break;
                case 2: file.erase(at, 1 + static_cast<size_t>(Pick(6))); break;
                // Repeats 0 to 39 bytes in place: "abcdef" at 2 with length 3 becomes "abcdecdef".
                case 3: file.insert(at, file.substr(at, static_cast<size_t>(Pick(40)))); break;
                default: file.resize(at); break;
            }
        }
        return file;
    }

private:
    std::mt19937 random_;
};

class RoundTripTest : public DeviceRootFixture {
protected:
    // Each generated file whole, then mutated a few ways.
    template <class Make, class Check>
    void Over(Make make, Check check) {
        Rows rows(20261213);
        for (int file = 0; file < 150; ++file) {
            const std::string whole = make(rows);
            std::string broke = check(whole);
            ASSERT_EQ(broke, "") << "whole file:\n" << whole;
            for (int m = 0; m < 4; ++m) {
                // Mutate takes its argument by value, so each damaged file starts from the whole
                // one and damage does not pile up over the four rounds.
                const std::string damaged = rows.Mutate(whole);
                broke = check(damaged);
                ASSERT_EQ(broke, "") << "damaged file:\n" << damaged;
            }
        }
    }
};

TEST_F(RoundTripTest, CoordinateLibraryKeepsItsPointsAndItsOtherLines) {
    Over(
        [](Rows& r) {
            std::string file;
            // Counting down to and including 0 gives 1 to 12 rows.
            for (int i = r.Pick(12); i >= 0; --i) {
                file += r.Word() + "," + r.Number() + "," + r.Number() + "," + r.Number() + "," + r.Word() + "," +
                        std::to_string(r.Pick(3)) + "," + std::to_string(r.Pick(5)) + ",";
                // About one row in eight ends in a bare line feed.
                file += r.Pick(8) ? "\r\n" : "\n";
            }
            return file;
        },
        roundtrip::CorLibRoundTrip);
}

TEST_F(RoundTripTest, TemplatesKeepTheirOptionsAndTheLinesBeforeThem) {
    Over(
        [](Rows& r) {
            std::string file = r.Pick(3) ? "" : r.Word() + "\r\n";  // a line before any template
            for (int t = r.Pick(4); t >= 0; --t) {
                file += "[PROPERTY   TITLE]" + r.Word() + "\r\n";
                // About one line in four lacks its tag.
                for (int o = r.Pick(5); o >= 0; --o) file += (r.Pick(4) ? "[PROPERTY CONTENT]" : "") + r.Word() + "\r\n";
            }
            return file;
        },
        roundtrip::TemplatesRoundTrip);
}

TEST_F(RoundTripTest, DataFileKeepsItsRecordsAndEveryRowItCannotRead) {
    Over(
        [](Rows& r) {
            static const char* const words[] = {"[POINT]", "[LINE]", "[SURFACE]"};
            std::string file;
            // Ids run downwards, for example 3, 2, 1, so the records are not in ascending order.
            for (int id = 1 + r.Pick(4); id > 0; --id) {
                const std::string head = std::to_string(id) + "," + words[r.Pick(3)] + ",";
                // The word is drawn once per id, so all rows of one record share it.
                const std::string attributes = r.Word() + ",30.5" + std::to_string(r.Pick(9)) + ",114.25,20.000,1.800,";
                for (int corner = r.Pick(4); corner >= 0; --corner)
                    file += head + std::to_string(corner) + "," + attributes.substr(0, attributes.find(',')) +
                            ",30.50" + std::to_string(r.Pick(10)) + "0000000,114.2500000000," + r.Number() +
                            ",1.800,note,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 07:08:09.00,1686,200000," +
                            (r.Pick(2) ? "a,b," : "") + "\r\n";
            }
            return file;
        },
        roundtrip::SogRoundTrip);
}

TEST_F(RoundTripTest, ProjectFileKeepsItsInfoAndOtherRows) {
    Over(
        [](Rows& r) {
            std::string file = "[ProjectInfo.strFullPathName]\\p\\" + r.Word() + ".plp\r\n";
            // Minutes and seconds come from Number, so many of these times are not valid ones.
            file += "[ProjectInfo.strCreateDateTime]2021-" + std::to_string(1 + r.Pick(12)) + "-3 10:" + r.Number() +
                    ":" + r.Number() + "\r\n";
            if (r.Pick(2)) file += "[ProjectInfo.strOperate]" + r.Word() + "\r\n";
            if (r.Pick(2)) file += "[Other.nKey]" + r.Number() + "\r\n";
            file += "[ProjectInfo.strRemark]" + r.Word() + "\r\n[ProjectInfo.strDataFileName]" + r.Word() + ".sog\r\n";
            return file;
        },
        roundtrip::ProjectRoundTrip);
}

}  // namespace
