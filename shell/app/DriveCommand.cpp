/*
 * Turns one line of a test's script into a DriveCommand, and carries texts to and from their
 * escaped one-line form. The first word picks a row of a static table, whose letters say in order
 * which arguments follow; one loop walks those letters, cuts a word off the line for each and
 * checks its range. Text and file arguments take the whole remainder, so they stand last in their
 * rows. The result is built in a local and handed over only when the entire line has passed.
 */
#include "shell/app/DriveCommand.h"

#include "platform/base/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The next space-separated word of `rest`, taken off it.
std::string_view Word(std::string_view& rest)
{
    const size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    // "tap 10 20" gives "tap" and leaves "10 20". Two spaces in a row give an empty word next,
    // which the number checks refuse.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

bool Int(std::string_view text, int lo, int hi, int& out)
{
    int v = 0;
    // from_chars takes no leading space or plus sign and reports overflow through ec; comparing
    // end with the end of the word refuses trailing characters, as in "12a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool Seconds(std::string_view text, double& out)
{
    // strtod needs a terminated string, which a view into the line is not.
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // NaN would slip through both range comparisons, since each is false for it; isfinite stops
    // it.
    if (copy.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 86400)
        return false;
    out = v;
    return true;
}

struct Shape {
    DriveVerb verb;
    const char* args;  // i: control id, x y: coordinates, n: index, k: key, s: scan (optional),
                       // t: text (rest), f: file (rest), w: seconds, T: top kind (+ id for dialog)
};

const std::map<std::string_view, Shape>& Shapes()
{
    static const std::map<std::string_view, Shape> shapes{
        {"tap", {DriveVerb::Tap, "xy"}},
        {"click", {DriveVerb::Click, "i"}},
        {"key", {DriveVerb::Key, "ks"}},
        {"type", {DriveVerb::Type, "t"}},
        {"settext", {DriveVerb::SetText, "it"}},
        {"combo", {DriveVerb::Combo, "in"}},
        {"listbox", {DriveVerb::ListBox, "in"}},
        {"listrow", {DriveVerb::ListRow, "in"}},
        {"doublelistrow", {DriveVerb::DoubleListRow, "in"}},
        {"tree", {DriveVerb::Tree, "it"}},
        {"text", {DriveVerb::Text, "i"}},
        {"enabled", {DriveVerb::Enabled, "i"}},
        {"check", {DriveVerb::Check, "i"}},
        {"top", {DriveVerb::Top, ""}},
        {"box", {DriveVerb::Box, ""}},
        {"menu", {DriveVerb::Menu, "i"}},
        {"screenshot", {DriveVerb::Screenshot, "f"}},
        {"wait-top", {DriveVerb::WaitTop, "wT"}},
        {"wait-text", {DriveVerb::WaitText, "wit"}},
        {"wait-exact", {DriveVerb::WaitExact, "wit"}},
        {"wait-enabled", {DriveVerb::WaitEnabled, "wi"}},
    };
    return shapes;
}

}  // namespace

bool ParseDriveCommand(std::string_view line, DriveCommand& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Comes before any parsing: the session's reader replaces an overlong line by kMaxDriveLine +
    // 1 spaces, so that it fails here with the right reason.
    if (line.size() > kMaxDriveLine)
        return fail("line too long");
    std::string_view rest = line;
    const std::string_view verb = Word(rest);
    const auto shape = Shapes().find(verb);
    // An empty line ends here too, as its verb is the empty word. The echoed name is cut to 40
    // bytes to keep the answer short.
    if (shape == Shapes().end())
        return fail("unknown command: " + std::string(verb.substr(0, 40)));
    DriveCommand c;
    c.verb = shape->second.verb;
    const std::string_view args = shape->second.args;
    // Word drops a single final space without trace, so "tap 1 2 " would pass the check for
    // leftovers below. Verbs ending in a text or file are exempt, because there the space may
    // belong to the argument.
    if (!line.empty() && line.back() == ' ' && args.find_first_of("tf") == std::string_view::npos)
        return fail(std::string(verb) + ": a space after the last argument");
    for (const char* a = shape->second.args; *a; ++a) {
        if (*a == 't') {
            // An empty remainder is accepted here, so "wait-exact 5 12" waits for an empty text.
            if (!UnescapeDriveText(rest, c.text))
                return fail("bad text (an unknown escape or invalid UTF-8)");
            rest = {};
            continue;
        }
        if (*a == 'f') {
            if (rest.empty() || rest.find('\0') != std::string_view::npos)
                return fail("a file is needed");
            c.file = std::string(rest);
            rest = {};
            continue;
        }
        // "key 13" therefore leaves the scan code at 0.
        if (*a == 's' && rest.empty())
            continue;
        if (rest.empty())
            return fail(std::string(verb) + ": too few arguments");
        const std::string_view w = Word(rest);
        bool ok = true;
        switch (*a) {
        case 'i':
            ok = Int(w, 0, 65535, c.id);
            break;
        case 'k':
            ok = Int(w, 1, 255, c.id);
            break;
        case 's':
            ok = Int(w, 0, 255, c.x);
            break;
        case 'x':
            ok = Int(w, -10000, 10000, c.x);
            break;
        case 'y':
            ok = Int(w, -10000, 10000, c.y);
            break;
        case 'n':
            ok = Int(w, 0, 1000000, c.x);
            break;
        case 'w':
            ok = Seconds(w, c.seconds);
            break;
        case 'T':
            if (w == "dialog") {
                c.top = DriveTop::Dialog;
                // The one letter that may take two words: in "wait-top 5 dialog 120" the id 120 is
                // read here, after "dialog".
                ok = !rest.empty() && Int(Word(rest), 0, 65535, c.id);
            } else if (w == "box") {
                c.top = DriveTop::Box;
            } else if (w == "frame") {
                c.top = DriveTop::Frame;
            } else {
                ok = false;
            }
            break;
        }
        if (!ok)
            return fail(std::string(verb) + ": bad argument " + std::string(w.substr(0, 40)));
    }
    if (!rest.empty())
        return fail(std::string(verb) + ": too many arguments");
    // Every text contains the empty one, so wait-text without a text would hold as soon as the
    // control is found.
    if ((c.verb == DriveVerb::WaitText || c.verb == DriveVerb::Tree) && c.text.empty())
        return fail(std::string(verb) + ": a text is needed");
    out = std::move(c);
    return true;
}

std::string EscapeDriveText(const std::wstring& text)
{
    // The backslash is doubled so that a literal backslash followed by n doesn't come back as a
    // line break. Line ends must go because an answer is a single line.
    std::wstring e;
    e.reserve(text.size());
    for (wchar_t ch : text) {
        switch (ch) {
        case L'\\':
            e += L"\\\\";
            break;
        case L'\n':
            e += L"\\n";
            break;
        case L'\r':
            e += L"\\r";
            break;
        case L'\t':
            e += L"\\t";
            break;
        default:
            e += ch;
        }
    }
    return WideToUtf8(e);
}

bool UnescapeDriveText(std::string_view escaped, std::wstring& out)
{
    std::string bytes;
    bytes.reserve(escaped.size());
    // Works on bytes before decoding: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above, so none can be mistaken for a backslash.
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char ch = escaped[i];
        if (ch == '\n' || ch == '\r' || ch == '\0')
            return false;
        if (ch != '\\') {
            bytes += ch;
            continue;
        }
        // A lone backslash at the end has nothing to escape.
        if (++i >= escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        default:
            return false;
        }
    }
    std::wstring wide;
    // Decoded into a local, so a failure leaves the caller's text as it was.
    if (!Utf8ToWideStrict(bytes, wide))
        return false;
    out = std::move(wide);
    return true;
}
