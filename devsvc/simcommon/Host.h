// What the simulated drivers reach of the device library: window messages through
// its host (Devices.cpp); the kernel arrives through ovtsim_SetKernel (RemotePort.cpp).
#pragma once

#include "OvtSdkCommon.h"

#include <cstdint>

namespace simhost {
// 0 when no host is installed.
int Post(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
intptr_t Send(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
}  // namespace simhost

namespace simsecurity {
// The kernel came (non-null) or goes: the "VrkSecurity-Ready" event is made and
// signalled while the security service runs, and closed before the kernel goes.
void KernelChanged(const OvtSimKernel* kernel);
}  // namespace simsecurity

namespace simsec {  // the security driver "SEC1:" (Security.cpp)
bool IsName(const wchar_t* name);
int64_t Open(uint32_t* error);
bool Owns(int64_t id);
uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned);
void Close(int64_t id);
}  // namespace simsec
