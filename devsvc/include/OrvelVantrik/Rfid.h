// RFID: the "RfidEnabled" switch, reader discovery and creation, readers (reader
// information, tag types, tag scans, trigger listeners told on the reader's
// window thread) and tags (block layout, reads and writes with retries, block
// locks). Every failure is an exception; with RFID switched off every operation
// but EnumerateSupportedReaders throws std::runtime_error "Not Supported".
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvelVantrik::RFID {

using DriverHandle = uint32_t;

class OVTSDK_API RfidTagLockedException : public std::runtime_error {
public:
    explicit RfidTagLockedException(const std::string& message);
    RfidTagLockedException(RfidTagLockedException const& other);
    RfidTagLockedException& operator=(RfidTagLockedException const& other);
    ~RfidTagLockedException() override;
};

class OVTSDK_API RfidTagNotAvailableException : public std::runtime_error {
public:
    explicit RfidTagNotAvailableException(const std::string& message);
    RfidTagNotAvailableException(RfidTagNotAvailableException const& other);
    RfidTagNotAvailableException& operator=(RfidTagNotAvailableException const& other);
    ~RfidTagNotAvailableException() override;
};

// Told on the reader's window thread with the driver's message: 15000 or 15001.
class OVTSDK_API TriggerEventListener {
public:
    TriggerEventListener();
    TriggerEventListener(TriggerEventListener const& other);
    TriggerEventListener& operator=(TriggerEventListener const& other);  // copies nothing
    virtual ~TriggerEventListener();
    virtual void TriggerEventCallback(uint32_t const& trigger) = 0;
};

// A tag found by a scan. It uses its reader's driver: delete the reader and the
// tag's operations fail with their own exceptions.
class OVTSDK_API TagBase {
public:
    TagBase(DriverHandle driver, uint8_t type, std::vector<uint8_t>& uid);

    unsigned TagSize();
    unsigned BlockCount();
    unsigned BlockSize();
    unsigned Read(unsigned char* data, unsigned len);
    void ReadBlock(unsigned char* data, unsigned len, unsigned start, unsigned count);
    void ReadBlock(unsigned char* data, unsigned len, unsigned index);
    unsigned Write(unsigned char* data, unsigned len);
    void WriteBlock(unsigned char* data, unsigned len, unsigned start, unsigned count);
    void WriteBlock(unsigned char* data, unsigned len, unsigned index);
    void LockBlock(unsigned start, unsigned count);
    void LockBlock(unsigned index);
    void Lock();
    void Unlock();
    std::wstring TypeName();
    std::wstring UidHexString();

private:
    uint8_t type_;
    std::vector<uint8_t> uid_;
    DriverHandle driver_;
};

class RfidTriggerWindow;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
// Made by CreateReaderInstance; the caller deletes it (the destructor is not
// virtual, and nothing derives from it).
class OVTSDK_API ReaderBase final {
public:
    explicit ReaderBase(DriverHandle driver);
    ~ReaderBase();
    ReaderBase(ReaderBase const&) = delete;
    ReaderBase& operator=(ReaderBase const&) = delete;

    virtual std::vector<std::wstring> GetReaderInfo();
    virtual std::vector<std::wstring> EnumerateSupportedTagTypes();
    virtual unsigned ScanForTags();
    virtual void RegisterTriggerListener(TriggerEventListener* listener);
    virtual void DeregisterTriggerListener(TriggerEventListener* listener);

    std::vector<TagBase> Tags;  // the tags of the last scan

private:
    DriverHandle driver_;
    RfidTriggerWindow* window_ = nullptr;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

OVTSDK_API bool IsRfidEnabled();
// Device names of the readers; empty when RFID is off.
OVTSDK_API std::vector<std::wstring> EnumerateSupportedReaders();
OVTSDK_API ReaderBase* CreateReaderInstance(std::wstring const& name);

}  // namespace OrvelVantrik::RFID
