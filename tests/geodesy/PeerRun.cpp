/*
 * Feeds text to an external program through a temporary file, collects what it prints and turns
 * lines into numbers, and writes our correction blocks as PROJ steps. RunPeer sets ok only at its
 * end, so each early return is a failure with its reason in error.
 */
#include "tests/geodesy/PeerRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

PeerResult RunPeer(const std::string& command, const std::string& input) {
    PeerResult r;
    char inName[] = "/tmp/pelagor_geo_peer_XXXXXX";
    const int fd = mkstemp(inName);
    if (fd < 0) {
        r.error = "cannot create a temporary file";
        return r;
    }
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    if (!written) {
        unlink(inName);
        r.error = "cannot write the peer's input";
        return r;
    }
    // Joining stderr to stdout puts the peer's own message into error when it fails.
    const std::string full = command + " < " + inName + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) {
        unlink(inName);
        r.error = "cannot start: " + command;
        return r;
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose waits for the peer, so the input file is removed only once nobody reads it.
    const int status = pclose(pipe);
    unlink(inName);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "peer failed (is it installed? scripts/setup installs it): " + command + "\n" + out;
        return r;
    }
    std::istringstream lines(out);
    std::string line;
    // Blank lines are dropped, so line i answers input i only while the peer prints one line for
    // each.
    while (std::getline(lines, line))
        if (!line.empty()) r.lines.push_back(line);
    r.ok = true;
    return r;
}

std::vector<double> NumbersOf(const std::string& line) {
    std::vector<double> v;
    const char* p = line.c_str();
    char* end;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const double d = std::strtod(p, &end);
        // Text that is no number ends the list, so "1.5 2 x 3" gives two values; without this the
        // pointer would never advance.
        if (end == p) break;
        v.push_back(d);
        p = end;
    }
    return v;
}

// Rows of the matrix are (k, wz, -wy), (-wz, k, wx), (wy, -wx, k), with k on the diagonal only.
std::string CctSevenParStep(double dX, double dY, double dZ, double wx, double wy, double wz, double dK) {
    char t[512];
    const double k = 1 + dK;
    std::snprintf(t, sizeof t,
                  " +step +proj=affine +xoff=%.17g +yoff=%.17g +zoff=%.17g +s11=%.17g +s12=%.17g +s13=%.17g "
                  "+s21=%.17g +s22=%.17g +s23=%.17g +s31=%.17g +s32=%.17g +s33=%.17g ",
                  dX, dY, dZ, k, wz, -wy, -wz, k, wx, wy, -wx, k);
    return t;
}

// North is x0 and cx here but PROJ's second axis. The offsets come from multiplying out east' = cy
// + y0 + kc (E - y0) + ks (N - x0) and north' = cx + x0 + kc (N - x0) - ks (E - y0).
std::string CctPlaneStep(double cx, double cy, double theta, double k, double x0, double y0) {
    const double kc = k * std::cos(theta), ks = k * std::sin(theta);
    char t[512];
    std::snprintf(t, sizeof t,
                  " +step +proj=affine +xoff=%.17g +yoff=%.17g +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g ",
                  cy + y0 - kc * y0 - ks * x0, cx + x0 - kc * x0 + ks * y0, kc, ks, -ks, kc);
    return t;
}
