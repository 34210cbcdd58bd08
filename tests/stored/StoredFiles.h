// A fresh device root per test for the stored-files suites, and its files' bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/DeviceFs.h"

// Gives each test its own temporary folder as device root, with Data, Config and Made in it, and
// removes it afterwards; Bytes and Put take device paths and resolve them to host files under that
// root.
class StoredFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor-stored-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        host_ = dir;
        ASSERT_TRUE(SetDeviceRoot(host_));
        for (const char* folder : {"Data", "Config", "Made"})
            std::filesystem::create_directories(host_ + "/" + folder);
    }
    void TearDown() override
    {
        // With an error code given, a folder that cannot be removed raises no exception out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
    }
    std::string Bytes(const std::wstring& devicePath) const
    {
        std::ifstream in(*ResolveHostPath(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::wstring& devicePath, const std::string& bytes) const
    {
        const std::filesystem::path p(*ResolveHostPath(devicePath));
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed when this statement ends and the
        // bytes can be read back straight away.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string host_;
};
