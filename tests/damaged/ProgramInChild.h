// The program as a row's child process runs it: started in-process on the test's
// device root, on the manual clock, without a receiver, its message boxes answered
// and recorded by the table (see DamagedFiles.h).
#pragma once

#include <string>

class CMainFrame;

inline const std::wstring kProjectFolder = L"\\Application Data\\PLProject";

void StartProgram();
void StopProgram();
CMainFrame& Program();
// The map view shown, and the time passed after which it loads its backgrounds.
void ShowMap();
// Bytes of a device file ("" when missing) and a device file written (folders made).
std::string DeviceBytes(const std::wstring& devicePath);
void PutDeviceBytes(const std::wstring& devicePath, const std::string& bytes);
