#pragma once
// Where the receiver's differential corrections come from and how the link is reached.
#include <cstdint>
#include <string>

struct AccessPointPar {
    std::wstring strAPNServ;
    std::wstring strUser;
    std::wstring strPassword;

    bool operator==(const AccessPointPar&) const = default;
};

struct SbasSatellitePar {
    int32_t nMode = 0;  // 0 track automatically, 1 track strSat1Prn/strSat2Prn
    std::wstring strSat1Prn;
    std::wstring strSat2Prn;

    bool operator==(const SbasSatellitePar&) const = default;
};

// A freshly constructed record holds empty texts; SetDefaultParameters gives the defaults.
struct RealtimePar {
    int32_t nRealtimeType = 0;          // 0 SBAS, 1 external source, 2 none
    int32_t nExtSourceType = 0;         // 0 single base, 1 VRS
    int32_t nExtSourceConnectMode = 0;  // 0 internet, 1 handheld serial port, 2 receiver's network module
    int32_t bAutoConnect = 0;
    std::wstring strNetIP;
    int32_t nNetPort = 0;
    std::wstring strNetDNS;
    int32_t bDNS = 0;
    std::wstring strNetMountpoint;
    std::wstring strNetUser;
    std::wstring strNetPassword;
    int32_t nCOMPort = 0;
    int32_t nCOMBaud = 0;
    AccessPointPar APNPar;
    int32_t nSendGGAInterval = 0;  // seconds; 0 = no upload
    SbasSatellitePar SBASPar;

    bool operator==(const RealtimePar&) const = default;
};
