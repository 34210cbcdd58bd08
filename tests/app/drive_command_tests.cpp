// The lines a test sends to a driven program: each command's words read into
// its fields, texts unescaped, and every malformed line refused with a reason.
#include "shell/app/DriveCommand.h"

#include <gtest/gtest.h>

// Runs tables of lines through ParseDriveCommand and texts through the EscapeDriveText and
// UnescapeDriveText pair. An accepted line is compared field by field with the expected values, a
// refused one must return false and fill the error string, and an escaped text must unescape to
// exactly what went in.
TEST(DriveCommand, ReadsEachCommandsArguments)
{
    // A field the line does not set is expected as zero or empty, so the defaults are checked too.
    // A second number lands in x: "combo 1301 2" gives id 1301 and x 2, while "tap -3 610" leaves
    // id at 0.
    struct Case {
        const char* line;
        DriveVerb verb;
        int id, x, y;
        double seconds;
        std::wstring text;
    };
    // Spaces after the single separator belong to the text, so "type a  b " keeps its inner and
    // trailing ones.
    const Case cases[] = {
        {"tap -3 610", DriveVerb::Tap, 0, -3, 610, 0, L""},
        {"click 1013", DriveVerb::Click, 1013, 0, 0, 0, L""},
        {"key 116", DriveVerb::Key, 116, 0, 0, 0, L""},
        {"key 65 30", DriveVerb::Key, 65, 30, 0, 0, L""},
        {"type a  b ", DriveVerb::Type, 0, 0, 0, 0, L"a  b "},
        {"type ", DriveVerb::Type, 0, 0, 0, 0, L""},
        {"settext 1155 \xe6\xa0\x91\\\\x\\ty\\n", DriveVerb::SetText, 1155, 0, 0, 0, L"\u6811\\x\ty\n"},
        {"combo 1301 2", DriveVerb::Combo, 1301, 2, 0, 0, L""},
        {"listrow 1086 0", DriveVerb::ListRow, 1086, 0, 0, 0, L""},
        {"doublelistrow 1312 4", DriveVerb::DoubleListRow, 1312, 4, 0, 0, L""},
        {"text 1153", DriveVerb::Text, 1153, 0, 0, 0, L""},
        {"tree 1335 photo.gcp", DriveVerb::Tree, 1335, 0, 0, 0, L"photo.gcp"},
        {"menu 0", DriveVerb::Menu, 0, 0, 0, 0, L""},
        {"wait-text 2.5 1299 Collect Finish", DriveVerb::WaitText, 1299, 0, 0, 2.5, L"Collect Finish"},
        {"wait-enabled 60 1", DriveVerb::WaitEnabled, 1, 0, 0, 60, L""},
        {"wait-exact 60 1156 ", DriveVerb::WaitExact, 1156, 0, 0, 60, L""},
        {"wait-exact 60 1156 3", DriveVerb::WaitExact, 1156, 0, 0, 60, L"3"},
        {"wait-top 30 dialog 326", DriveVerb::WaitTop, 326, 0, 0, 30, L""},
    };
    for (const Case& c : cases) {
        // A fresh command for each line, so that a value left by the previous one cannot hide a
        // field the parser missed.
        DriveCommand d;
        std::string error;
        ASSERT_TRUE(ParseDriveCommand(c.line, d, &error)) << c.line << ": " << error;
        EXPECT_EQ(d.verb, c.verb) << c.line;
        EXPECT_EQ(d.id, c.id) << c.line;
        EXPECT_EQ(d.x, c.x) << c.line;
        EXPECT_EQ(d.y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(d.seconds, c.seconds) << c.line;
        EXPECT_EQ(d.text, c.text) << c.line;
    }
    DriveCommand d;
    // The reason is optional: a null error pointer is accepted.
    ASSERT_TRUE(ParseDriveCommand("wait-top 1 box", d, nullptr));
    EXPECT_EQ(d.top, DriveTop::Box);
    ASSERT_TRUE(ParseDriveCommand("screenshot /tmp/a b.png", d, nullptr));
    EXPECT_EQ(d.file, "/tmp/a b.png");
}

TEST(DriveCommand, RefusesMalformedLinesWithAReason)
{
    // Several entries sit just past a limit or differ from a good line by one space, such as
    // "click 65536" and "click 12 ".
    const std::string bad[] = {
        "", "tapp 1 2", "TAP 1 2", "tap 1", "tap 1 2 3", "tap 1 x", "tap 1 20000", "click", "click -1",
        "click 65536", "click 12 ", "click  12", "key 0", "key 256", "key 65 256", "text 1 2", "top now",
        "wait-top 5 dialog", "wait-top 5 window", "wait-top -1 box", "wait-top nan box", "wait-top inf frame",
        "wait-top 1e9 box", "wait-text 5 1", "tree 1335", "tree 1335 ", "settext 1 bad\\q", "settext 1 end\\", "type \xff\xfe",
        "screenshot", "screenshot ", "combo 1", std::string(kMaxDriveLine + 1, 'x'),
    };
    for (const std::string& line : bad) {
        DriveCommand d;
        std::string error;
        EXPECT_FALSE(ParseDriveCommand(line, d, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(DriveCommand, AnswerTextsRoundTripOnOneLine)
{
    // The fourth text holds a backslash followed by the letter n as well as a real line feed; the
    // two must stay distinct.
    for (const std::wstring text : {L"", L"plain", L"\u5dee\u52063D", L"a\\nb\r\n\t\\", L"\\\\"}) {
        const std::string escaped = EscapeDriveText(text);
        EXPECT_EQ(escaped.find('\n'), std::string::npos);
        std::wstring back;
        ASSERT_TRUE(UnescapeDriveText(escaped, back)) << escaped;
        EXPECT_EQ(back, text);
    }
}
