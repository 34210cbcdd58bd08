// The resource compiler refuses broken scripts with a message naming the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs the resource compiler as a separate process on small scripts written to the temporary
// directory, then judges it by its exit status and by what it printed. Compile does the writing,
// running and capturing and hands back an Outcome. One test feeds it faulty scripts and looks for
// the message, the other a script that must be accepted.
struct Outcome {
    int status;
    std::string output;
};

Outcome Compile(const std::string& script)
{
    // Named by the test and the process: CTest runs the cases side by side.
    const std::string stem = testing::TempDir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "_" + std::to_string(getpid());
    const std::string in = stem + "_script.rc.txt", out = stem + "_script.cpp";
    // The temporary stream is closed at the end of this statement, so the script is fully on disk
    // before the compiler starts.
    std::ofstream(in) << script;
    // Standard error is folded into standard output because popen reads only the latter.
    const std::string cmd = std::string("/usr/bin/python3 ") + PELAGOR_RESOURCE_COMPILER + " --lang 2052 --out " + out +
                            " " + in + " 2>&1";
    Outcome o{0, ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        o.output += buf;
    // This is the wait status from pclose, not the bare exit code, so compare it only with zero;
    // -1 also stands for a pipe that could not be opened.
    o.status = p ? pclose(p) : -1;
    return o;
}

TEST(ResourceCompiler, RefusesBrokenScriptsNamingTheFault)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script has one fault. In the bitmaps, "aaa" is 3 pixels against a width of 2, "ab" fits
    // but uses an undefined b, and a single "aa" row falls short of height 2.
    const Case cases[] = {
        {"STRING 5 \"a\"\nSTRING 5 \"b\"\n", "string 5 defined twice"},
        {"STRING x \"a\"\n", "number expected"},
        {"DIALOG 1 0 0 10 10 \"c\"\n  SLIDER 3 0 0 1 1\nEND\n", "unknown control kind SLIDER"},
        {"DIALOG 1 0 0 10 10 \"c\"\n  LTEXT 3 0 0 1 1\n", "END of dialog 1 missing"},
        {"DIALOG 1 0 0 10 10 \"c\"\n  LTEXT 3 0 0 1 1\n  EDITTEXT 3 0 0 1 1\nEND\n", "control id 3 used twice"},
        {"DIALOG 1 0 0 10 10 \"c\"\n  EDITTEXT 3 0 0 1 1 ES_X;Y\nEND\n", "bad style name"},
        {"BITMAP 2 2 1\n  COLOR a 000000\n  ROW \"aaa\"\nEND\n", "row of 3 pixels, width is 2"},
        {"BITMAP 2 2 1\n  COLOR a 000000\n  ROW \"ab\"\nEND\n", "colour b not defined"},
        {"BITMAP 2 2 2\n  COLOR a 000000\n  ROW \"aa\"\nEND\n", "1 rows, height is 2"},
        {"MENU 7\n  ITEM 1 \"a\" BOLD\nEND\n", "unknown item flag BOLD"},
    };
    for (const Case& c : cases) {
        // The cases share one pair of file names and overwrite each other's script, which works
        // because they run in turn.
        const Outcome o = Compile(c.script);
        EXPECT_NE(o.status, 0) << c.script;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << "expected \"" << c.message << "\", got " << o.output;
        // The script's file name followed by a colon shows that the message gives a location.
        EXPECT_NE(o.output.find("_script.rc.txt:"), std::string::npos) << o.output;
    }
}

TEST(ResourceCompiler, AcceptsEveryStatementKind)
{
    const Outcome o = Compile("# comment\nSTRING 1 \"say \\\"hi\\\"\\n°\"\n"
                              "DIALOG 2 0 0 10 10 \"c\" WS_VISIBLE\n  COMBOBOX 3 0 0 5 5 CBS_DROPDOWNLIST NOT WS_TABSTOP "
                              "ITEMS \"a\" \"b\"\n  CONTROL \"Custom\" 4 0 0 1 1\nEND\n"
                              "MENU 5\n  POPUP \"p\"\n    ITEM 6 \"i\" GRAYED CHECKED\n    SEPARATOR\n  END\nEND\n"
                              "BITMAP 7 1 1\n  COLOR a 102030\n  ROW \"a\"\nEND\n");
    EXPECT_EQ(o.status, 0) << o.output;
}

} // namespace
