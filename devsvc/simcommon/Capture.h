// The data-capture drivers of the simulated handheld: the scanner "SCS0:", the
// imager and the RFID readers (Scanner.cpp, Imager.cpp, Rfid.cpp), and the faults
// a test or the tool asks of any driver request (Faults.cpp).
#pragma once

#include "OvtSdkSimulator.h"

#include <cstdint>
#include <string>

namespace simcapture {

// One driver: its device names and its answers.
struct Driver {
    const wchar_t* faultName;  // "SCS", "IMG", "RFD"
    bool (*isName)(const wchar_t* name);
    int64_t (*open)(const wchar_t* name, uint32_t access, uint32_t* error);
    uint32_t (*ioControl)(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                          uint32_t* returned);
    void (*close)(int64_t id);
    int64_t idBase;  // ids of this driver's open instances lie in [idBase, idBase + 2^40)
};
const Driver* Drivers();  // ends with a null faultName

bool IsName(const wchar_t* name);
int64_t Open(const wchar_t* name, uint32_t access, uint32_t* error);
bool Owns(int64_t id);
// Applies the fault set for the request, if any, around the driver's answer.
uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned);
void Close(int64_t id);

}  // namespace simcapture

namespace simscs {
bool IsName(const wchar_t* name);
int64_t Open(const wchar_t* name, uint32_t access, uint32_t* error);
uint32_t IoControl(int64_t id, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned);
void Close(int64_t id);
void Trigger(bool down);
}  // namespace simscs

namespace simimg {
extern const simcapture::Driver kDriver;
void Trigger(bool down);
}  // namespace simimg

namespace simrfd {
extern const simcapture::Driver kDriver;
void Trigger(bool down);
}  // namespace simrfd

namespace simtrigger {
// Tells every trigger consumer on the device (state 1 pressed, 2 released).
bool Publish(uint32_t source, uint32_t state);
}  // namespace simtrigger
