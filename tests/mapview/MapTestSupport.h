// A device root of its own per test, and small helpers of the map tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/DeviceFs.h"
#include "resources/BuiltInResources.h"

// Gives each test a fresh temporary host directory as its device root: SetUp makes it and
// registers the built-in resources, the helpers turn device paths into host paths, and TearDown
// deletes the directory. RunPeer stands apart and captures what an outside program prints. A
// fixture that overrides SetUp or TearDown must call these too.
class MapDeviceRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so the pattern must be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/pelagor-map-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        host_ = dir;
        ASSERT_TRUE(SetDeviceRoot(host_));
        RegisterBuiltInResources();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
    }
    std::string Host(const std::wstring& devicePath) const { return *ResolveHostPath(devicePath); }
    void WriteHost(const std::wstring& devicePath, const std::string& bytes) const
    {
        std::filesystem::path p(Host(devicePath));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::string host_;
};

// The standard output of a shell command, and its exit status.
inline std::string RunPeer(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}
