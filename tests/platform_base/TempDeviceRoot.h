// A fresh device root in a temporary host folder for one test.
#pragma once

#include "platform/base/DeviceFs.h"
#include "platform/base/Registry.h"
#include "platform/base/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The device root is shared by the whole process, so a test builds one of these before it touches
// device paths. The Host methods go straight to the host folder, past the device path rules.
class TempDeviceRoot {
public:
    TempDeviceRoot()
    {
        // mkdtemp fills in the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/pelagor-base-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            throw std::runtime_error("mkdtemp failed");
        host_ = dir;
        if (!SetDeviceRoot(host_))
            throw std::runtime_error("SetDeviceRoot failed");
        RegistryReloadForTest();
        RestartResourcesForTest();
    }
    ~TempDeviceRoot()
    {
        // With an error_code, remove_all reports a failed clean-up here instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
    }
    const std::string& Host() const { return host_; }
    std::string HostOf(const std::string& relative) const { return host_ + "/" + relative; }

    void WriteHost(const std::string& relative, const std::string& bytes) const
    {
        // An ofstream does not create folders, so missing parents are made first.
        std::filesystem::create_directories(std::filesystem::path(HostOf(relative)).parent_path());
        std::ofstream(HostOf(relative), std::ios::binary) << bytes;
    }
    void AppendHost(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream(HostOf(relative), std::ios::binary | std::ios::app) << bytes;
    }
    std::string ReadHost(const std::string& relative) const
    {
        std::ifstream in(HostOf(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string host_;
};
