#pragma once
// A fresh device root below /tmp for each test that touches files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"

namespace gis_test {

class DeviceRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pelagor-gis-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_TRUE(SetDeviceRoot(root_));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Host path of a device path, for the peers.
    std::string Host(const std::wstring& devicePath) const { return *ResolveHostPath(devicePath); }

    std::string root_;
};

}  // namespace gis_test
