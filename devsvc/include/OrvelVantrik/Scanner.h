// Barcode scanner: presence and type of the internal and external scanner, a
// software trigger, the scanner driver's enable state and named integer settings,
// symbology translation, and scans with trigger, click and failure events told to
// registered receivers on the library's scanner-window thread. Failures throw
// std::runtime_error (std::invalid_argument for a setting name too long to send).
#pragma once

#include "OrvelVantrik/OvtSdkApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelVantrik::Scanner {

using TriggerState = int32_t;         // the driver's trigger value, 0 or 1
using TriggerCaptureState = int32_t;  // non-zero: trigger events are told
using ScanFailedError = uint32_t;     // the driver's code

// Symbology ids as scans report them (SymbologyId).
enum BarcodeSymbology : int {
    SymbologyUnknown = 0,
    SymbologyCode39 = 1,
    SymbologyCodabar = 2,
    SymbologyCode128 = 3,
    SymbologyD25 = 4,
    SymbologyIata25 = 5,
    SymbologyItf = 6,
    SymbologyCode93 = 7,
    SymbologyUpcA = 8,
    SymbologyUpcE = 9,
    SymbologyEan8 = 10,
    SymbologyEan13 = 11,
    SymbologyCode11 = 12,
    SymbologyMsi = 14,
    SymbologyEan128 = 15,
    SymbologyUpcE1 = 16,
    SymbologyPdf417 = 17,
    SymbologyMicroPdf = 26,
    SymbologyDataMatrix = 27,
    SymbologyQrCode = 28,
    SymbologyMaxicode = 37,
    SymbologyAztec = 162,
};

struct OVTSDK_API ScannedData {
    uint32_t Status = 0;  // always 0
    std::wstring SymbologyName;
    std::wstring Data;  // every code unit the driver sent, zeros included
    uint32_t SymbologyId = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
// Told on the scanner-window thread, one event at a time, in registration order.
// The library never deletes a receiver; keep it registered only while it lives.
class OVTSDK_API ScannedDataReceiver {
public:
    ScannedDataReceiver();
    ScannedDataReceiver(ScannedDataReceiver const& other);
    ScannedDataReceiver& operator=(ScannedDataReceiver const& other);  // copies nothing
    virtual void ScannedDataEventCallback(ScannedData const& data) = 0;
    virtual void TriggerEventCallback(TriggerState const& state);
    virtual void SingleClickEventCallback();
    virtual void DoubleClickEventCallback(std::wstring const& text);
    virtual void ScanFailedEventCallback(ScanFailedError const& error);
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

OVTSDK_API bool ScannerSupported();
OVTSDK_API bool InternalScannerPresent();
OVTSDK_API bool ExternalScannerPresent();
OVTSDK_API std::wstring InternalScannerType();
OVTSDK_API std::wstring ExternalScannerType();

OVTSDK_API void SetTriggerCaptureState(TriggerCaptureState const& state);
OVTSDK_API TriggerCaptureState GetTriggerCaptureState();
OVTSDK_API void SetEnableSingleClickEvents(bool on);
OVTSDK_API bool GetEnableSingleClickEvents();
OVTSDK_API void SetEnableDoubleClickEvents(bool on);
OVTSDK_API bool GetEnableDoubleClickEvents();
OVTSDK_API void SetSendDoubleClicksAsBarcodes(bool on);
OVTSDK_API bool GetSendDoubleClicksAsBarcodes();

OVTSDK_API int TranslateToImagerSdkSymbology(BarcodeSymbology symbology);
OVTSDK_API BarcodeSymbology TranslateFromImagerSdkSymbology(int imagerSymbology);

OVTSDK_API void Scan();
OVTSDK_API bool ScannerEnabled();
OVTSDK_API void SetScannerEnabled(bool on);
OVTSDK_API int GetIntegerSetting(std::wstring name);
OVTSDK_API void SetIntegerSetting(std::wstring name, int value);
OVTSDK_API void ApplySettingChanges();
OVTSDK_API std::vector<std::wstring> EnumerateScannerSettings();

OVTSDK_API void RegisterWithScanner(ScannedDataReceiver* receiver);
OVTSDK_API void DeregisterWithScanner(ScannedDataReceiver* receiver);

}  // namespace OrvelVantrik::Scanner
