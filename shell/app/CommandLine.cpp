/*
 * Turns the argument list into options in one pass from left to right. An option with a value
 * takes the next argument, checks it and only then stores it; the first error ends the pass with
 * false and a message. Options stored before the error stay in the result, so callers should use
 * it only after true. A repeated option replaces the earlier value. The usage text is separate and
 * must be kept in step by hand.
 */
#include "shell/app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {
// Writes the result only on success. Empty text is refused first, because strtol would report 0
// for it with nothing left over.
bool ParseInt(const std::string& text, long lo, long hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise look like
    // a new one.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// "YYYY-MM-DDTHH:MM:SS" in UTC, as seconds since 1970.
bool ParseUtc(const std::string& text, double& out)
{
    // Zeroed because strptime fills only the fields named in the format.
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // Allows nothing after the seconds but a single Z. tm_year counts from 1900, so 80 stands for
    // 1980.
    if (!end || (*end != '\0' && !(end[0] == 'Z' && end[1] == '\0')) || tm.tm_year < 80)
        return false;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    out = static_cast<double>(timegm(&tm));
    return true;
}
}  // namespace

std::string CommandLineUsage()
{
    return "usage: Pelagor [--root DIR] [--headless | --display] [--com N=PATH|sim]... "
           "[--run-for SECONDS] [--screenshot FILE] [--view ID] [--sim-epoch YYYY-MM-DDTHH:MM:SS] [--sim-path static|walking|driving] [--position-port N] [--drive] [--help]\n"
           "  --root DIR        the device's file system below DIR\n"
           "  --headless        no window, even where there is a display\n"
           "  --display         a window (SDL) even where DISPLAY is not set\n"
           "  --com N=PATH|sim  COMn is the serial device PATH, or the built-in receiver simulator;\n"
           "                    without any --com the receiver's port is the simulator\n"
           "  --run-for S       end in order after S seconds\n"
           "  --screenshot FILE write the screen as PNG at the end\n"
           "  --view ID         show the content view ID at start (41 sky plot, 42 satellites, 45 position)\n"
           "  --sim-epoch UTC   the built-in simulator starts at this UTC time instead of the clock's\n"
           "  --sim-path KIND   the built-in simulator stands still (static), walks or drives\n"
           "  --position-port N the position server listens on TCP port N instead of 6666\n"
           "  --drive           answer test-driver commands, one a line on standard input, one answer a\n"
           "                    line on standard output (taps, keys, typing, reading controls, waits)";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error)
{
    // Returns false so that a check can report and leave in one statement; the caller may pass no
    // error string.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own step then goes past it. The value is taken as
        // it stands, even if it begins with dashes.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--display") {
            out.display = true;
        } else if (a == "--root") {
            if (!value(v) || v.empty())
                return fail("--root needs a folder");
            out.root = v;
        } else if (a == "--com") {
            if (!value(v))
                return fail("--com needs N=PATH or N=sim");
            // Splits at the first equals sign, so a path may contain others. For 3=/dev/ttyS0 the
            // port is 3 and the rest is the path; 3= is refused for want of one.
            const size_t eq = v.find('=');
            int port = 0;
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 1, 99, port) || eq + 1 >= v.size())
                return fail("--com needs N=PATH or N=sim with N from 1 to 99: " + v);
            out.comPorts[port] = v.substr(eq + 1);
        } else if (a == "--run-for") {
            if (!value(v))
                return fail("--run-for needs seconds");
            char* end = nullptr;
            const double s = std::strtod(v.c_str(), &end);
            // strtod also accepts inf and nan, hence the finite test. The upper limit of 1e7
            // seconds is about 115 days.
            if (v.empty() || *end != '\0' || !std::isfinite(s) || s < 0 || s > 1e7)
                return fail("--run-for needs a number of seconds: " + v);
            out.runForSeconds = s;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty())
                return fail("--screenshot needs a file");
            out.screenshot = v;
        } else if (a == "--view") {
            if (!value(v) || !ParseInt(v, 1, 65535, out.view))
                return fail("--view needs a view id");
        } else if (a == "--sim-path") {
            if (!value(v) || (v != "static" && v != "walking" && v != "driving"))
                return fail("--sim-path needs static, walking or driving: " + v);
            out.simPath = v;
        } else if (a == "--sim-epoch") {
            double epoch = 0;
            if (!value(v) || !ParseUtc(v, epoch))
                return fail("--sim-epoch needs a UTC time YYYY-MM-DDTHH:MM:SS from 1980 on: " + v);
            out.simEpoch = epoch;
        } else if (a == "--position-port") {
            if (!value(v) || !ParseInt(v, 1, 65535, out.positionPort))
                return fail("--position-port needs a TCP port from 1 to 65535: " + v);
        } else if (a == "--drive") {
            out.drive = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after help, so a later bad argument still fails.
            out.help = true;
        } else {
            return fail("unknown argument: " + a);
        }
    }
    // Tested after the loop, because the two may come in either order.
    if (out.headless && out.display)
        return fail("--headless and --display exclude each other");
    return true;
}
