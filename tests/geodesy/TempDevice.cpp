/*
 * Gives tests a fresh device root and moves whole files' bytes in and out of it, so the root must
 * be set first.
 */
#include "tests/geodesy/TempDevice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "platform/base/DeviceFs.h"
#include "platform/base/SafeWrite.h"

void UseFreshDeviceRoot() {
    // A writable array, because mkdtemp fills in the X's in place.
    char name[] = "/tmp/pelagor_geo_root_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    ASSERT_TRUE(SetDeviceRoot(name));
}

std::string TestDataBytes(const std::string& name) {
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/geodesy/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DeviceFileBytes(const std::wstring& devicePath) {
    std::string out;
    // An unreadable file and an empty one look the same to the caller.
    if (!ReadWholeFile(devicePath, out)) return "";
    return out;
}

void PutDeviceFile(const std::wstring& devicePath, const std::string& bytes) {
    ASSERT_TRUE(SafeWriteFile(devicePath, bytes).ok);
}
