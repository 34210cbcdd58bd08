/*
 * Lets tests run device file code and look at the result without going through that code. SetUp
 * points the device file system at the test's folder, HostBytes and PutHostBytes translate a
 * device path and use plain host streams, and ReadTestData loads reference bytes to compare with.
 */
#pragma once
// Each test gets an empty device root of its own in a temporary host folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/base/DeviceFs.h"

class DeviceRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests that run at the same time out of
        // each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("pelagor-shell-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // A run that ended before TearDown may have left a folder of this name, since process ids
        // come round again.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ASSERT_TRUE(SetDeviceRoot(root_.string()));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Bytes of a device file, read straight from the host.
    std::string HostBytes(const std::wstring& devicePath) const {
        auto host = ResolveHostPath(devicePath);
        std::ifstream in(*host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void PutHostBytes(const std::wstring& devicePath, const std::string& bytes) const {
        auto host = ResolveHostPath(devicePath);
        std::ofstream(*host, std::ios::binary) << bytes;
    }

    std::filesystem::path root_;
};

inline std::string ReadTestData(const std::string& name) {
    // Binary mode keeps line ends as stored. A file that cannot be opened reads as an empty text,
    // so the mistake shows up only in the comparison.
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/shell/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
