#pragma once

#include <string>

// Points the device file system at a fresh temporary folder for one test.
void UseFreshDeviceRoot();
// The bytes of a committed test-data file (PELAGOR_TEST_DATA/geodesy/name).
std::string TestDataBytes(const std::string& name);
// The bytes of a device file ("" when missing).
std::string DeviceFileBytes(const std::wstring& devicePath);
void PutDeviceFile(const std::wstring& devicePath, const std::string& bytes);
