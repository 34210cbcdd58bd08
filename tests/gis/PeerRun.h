#pragma once
// Runs an outside program (GDAL, shapelib, PROJ) for a test and returns what
// it printed. A missing peer makes the test fail, never skip.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace gis_test {

inline std::string RunPeer(const std::string& command, int* exitCode = nullptr) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run: " << command;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = pclose(p);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode) *exitCode = code;
    // 127: the shell could not find the program.
    if (code == 127) ADD_FAILURE() << "peer missing (run scripts/setup): " << command << "\n" << out;
    return out;
}

}  // namespace gis_test
