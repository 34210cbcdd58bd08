#pragma once
// The program's working settings, kept by the main frame and saved whole to the
// project's "Config\PublicPar" file. Member names are the parts of the file's keys
// ("RecordPar.AntPar.dHgt" is m_RecordPar.AntPar.dHgt). Flags are 0/1 integers.
#include <cstdint>
#include <string>

#include "shell/settings/RealtimePar.h"

struct SerialPortPar {
    int32_t nCOM = 0;
    int32_t nBaud = 0;
    bool operator==(const SerialPortPar&) const = default;
};

struct ReceiverMaskPar {
    int32_t nMarkAngle = 0;  // elevation mask, whole degrees
    bool operator==(const ReceiverMaskPar&) const = default;
};

struct MapCenterPar {
    int32_t bGraphAutoCenter = 0;
    bool operator==(const MapCenterPar&) const = default;
};

struct PublicPar {
    SerialPortPar GPSCOM;   // receiver port
    SerialPortPar GPRSCOM;  // second (modem) port: saved, never read back
    ReceiverMaskPar GPSPar;
    std::wstring strProjectPath;
    MapCenterPar CalPar;
    bool operator==(const PublicPar&) const = default;
};

struct StorePar {
    std::wstring strPathSog;  // current data file
    bool operator==(const StorePar&) const = default;
};

struct AntennaPar {
    double dHgt = 0.0;           // metres
    int32_t nMakesureMode = 0;   // 1 ask for the height at each new element
    bool operator==(const AntennaPar&) const = default;
};

struct RecordPar {
    AntennaPar AntPar;
    double dMaxPDOP = 0.0;
    double dMaxStandardDeviationOfResiduals = 0.0;
    int32_t nRecordForm = 0;   // 0 at once, 1 averaged
    int32_t nSmoothTimes = 0;  // epochs averaged per point
    int32_t nElementMode = 0;  // 1 by time, 2 by distance
    double nElementInterval = 0.0;  // seconds or metres; a double despite its key's prefix
    int32_t nElementUpdateForm = 0;
    int32_t nRecordCondition = 0;  // 0 any 3D solution, 1 differential 3D only
    int32_t nNumber = 0;           // epochs per feature, 0 no limit
    int32_t nAddToCorLibType = 0;
    int32_t nUseExtProperty = 0;
    std::wstring strName;  // next point name
    std::wstring strRemark;
    bool operator==(const RecordPar&) const = default;
};

struct ElementFilterPar {
    int32_t bShowFilter = 0;
    int32_t bByType = 0;
    int32_t nType = 0;
    int32_t bByRecordStatus = 0;
    int32_t nRecordStatus = 0;
    int32_t bByRecentNum = 0;
    int32_t nRecentNum = 0;
    int32_t bByName = 0;
    std::wstring strName;
    int32_t bByRemark = 0;
    std::wstring strRemark;
    bool operator==(const ElementFilterPar&) const = default;
};

struct NmeaOutputPar {
    int32_t bOutput = 0;
    SerialPortPar COMPar;
    int32_t bGGA = 0;
    int32_t bZDA = 0;
    int32_t bGLL = 0;
    int32_t bRMC = 0;
    int32_t bGSA = 0;
    int32_t bGSV = 0;
    int32_t bVTG = 0;
    bool operator==(const NmeaOutputPar&) const = default;
};

struct UnitPar {
    std::wstring strZone;         // hh.mmss hours east of UTC, as text
    int32_t nNEDisplayType = 0;   // 0 north before east, 1 east before north
    NmeaOutputPar NMEAOutputPar;
    bool operator==(const UnitPar&) const = default;
};

struct NavStaketoutPointDisplayFilterPar {
    int32_t bSurvey = 0;
    int32_t bControl = 0;
    int32_t bInput = 0;
    int32_t bCalculate = 0;
    int32_t bStakeout = 0;
    bool operator==(const NavStaketoutPointDisplayFilterPar&) const = default;
};

struct SurveillePar {
    int32_t bSendRecordData = 0;
    bool operator==(const SurveillePar&) const = default;
};

struct ParameterSet {
    PublicPar m_PublicPar;
    StorePar m_StorePar;
    RecordPar m_RecordPar;
    RealtimePar m_RealtimePar;
    ElementFilterPar m_ElementFilterPar;
    UnitPar m_UnitPar;
    NavStaketoutPointDisplayFilterPar m_NavStaketoutPointDisplayFilterPar;
    SurveillePar m_SurveillePar;
    bool operator==(const ParameterSet&) const = default;
};

// The default caster of a fresh installation.
inline constexpr const wchar_t* kDefaultCasterAddress = L"127.0.0.1";
inline constexpr const wchar_t* kDefaultCasterHost = L"localhost";

// Every member of the file takes its default, except the navigation point filter,
// which the main frame sets itself (SetDefaultNavPointFilter).
void SetDefaultParameters(ParameterSet& p);
// The navigation point filter's start values: stakeout points only.
void SetDefaultNavPointFilter(NavStaketoutPointDisplayFilterPar& f);

// The parameter file of a project whose Config folder is `configFolder`.
std::wstring ParameterFilePath(const std::wstring& configFolder);

// Writes every key anew through a safe rewrite. A failure is shown in a "Warning"
// message box and returns false; the members are unchanged either way.
bool SaveParameters(const ParameterSet& p, const std::wstring& configFolder);

// Sets every member whose key is present (an empty text value is present and empty;
// an empty or non-numeric number is absent). False when the file is missing or
// unreadable, leaving every member as it was. The second-port keys are never read.
bool LoadParameters(ParameterSet& p, const std::wstring& configFolder);
