#include "shell/app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {
bool ParseInt(const std::string& text, long lo, long hi, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}
}  // namespace

std::string CommandLineUsage()
{
    return "usage: Pelagor [--root DIR] [--headless | --display] [--com N=PATH|sim]... "
           "[--run-for SECONDS] [--screenshot FILE] [--view ID]";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLineOptions& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        } else {
            return fail("unknown argument: " + a);
        }
    }
    if (out.headless && out.display)
        return fail("--headless and --display exclude each other");
    return true;
}
