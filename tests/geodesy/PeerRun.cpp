#include "tests/geodesy/PeerRun.h"

#include <sys/wait.h>
#include <unistd.h>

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
    const int status = pclose(pipe);
    unlink(inName);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "peer failed (is it installed? scripts/setup installs it): " + command + "\n" + out;
        return r;
    }
    std::istringstream lines(out);
    std::string line;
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
        if (end == p) break;
        v.push_back(d);
        p = end;
    }
    return v;
}
