// A fresh device root per test, records to store, and small file helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"
#include "receiver/SolutionRecord.h"

// mkdtemp gives the test its own directory under /tmp, and SetDeviceRoot makes it the root of
// device paths. A fixture that overrides SetUp must call this one before it touches a device path.
class DeviceRootFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array; host_
        // copies the result because it points into this local.
        char pattern[] = "/tmp/pelagor-store-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        host_ = dir;
        ASSERT_TRUE(SetDeviceRoot(host_));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
    }
    std::string Host(const std::wstring& devicePath) const { return *ResolveHostPath(devicePath); }
    std::string ReadBytes(const std::wstring& devicePath) const {
        // A file that cannot be opened reads as an empty string; use Exists to tell it from an
        // empty file.
        std::ifstream in(Host(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::wstring& devicePath, const std::string& bytes) const {
        std::filesystem::path p(Host(devicePath));
        // ofstream creates no folders, so missing parents are made first. The temporary stream
        // below closes the file before the method returns.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    bool Exists(const std::wstring& devicePath) const { return std::filesystem::exists(Host(devicePath)); }

    std::string host_;
};

// Epochs averaged into each point by the store kill test's child.
inline constexpr int kStoreChildEpochs = 5;

// A plausible 3D fix; callers change what their case is about.
inline SolutionRecord Fix(double lat, double lon, double h, double north = 0, double east = 0, double up = 0) {
    SolutionRecord r;
    r.valid = 1;
    r.latitude = lat;
    r.longitude = lon;
    r.height = h;
    r.north = north;
    r.east = east;
    r.up = up;
    r.pdop = 1.8;
    r.hdop = 1.0;
    r.vdop = 1.5;
    r.satsUsed = 9;
    r.statusText = L"3D";
    r.solutionType = 2;
    r.diffAge = 0;
    r.residualSigma = 0.25f;
    r.localYear = 2026;
    r.localMonth = 12;
    r.localDay = 12;
    r.localHour = 9;
    r.localMinute = 5;
    r.localSecond = 7.25;
    r.utcHour = 1;
    r.utcMinute = 5;
    r.utcSecond = 7.25;
    r.gpsWeek = 2448;
    r.gpsSeconds = 525925.0;
    return r;
}

// Runs a command, returns its standard output; fails the test when it cannot run.
inline std::string RunPeer(const std::string& command, int* status = nullptr) {
    std::string out;
    // Error output is merged in, so messages that print the result also show the peer's
    // complaints.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int rc = pclose(pipe);
    // The raw wait status from pclose, not the exit code; zero means a normal exit with code 0.
    if (status) *status = rc;
    return out;
}
