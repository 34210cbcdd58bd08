// The simulated remote-port driver "RPD1:" (RemotePort.cpp).
#pragma once

#include <cstdint>

namespace simrpd {
bool IsName(const wchar_t* name);
int64_t Open(uint32_t access, uint32_t* error);
bool Owns(int64_t id);
uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned);
void Close(int64_t id);
}  // namespace simrpd
