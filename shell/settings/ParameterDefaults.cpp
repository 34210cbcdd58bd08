/*
 * Fills a parameter set with starting values. LoadParameters changes only the members whose rows
 * it can take, so when these functions run first, their values remain for absent or refused keys.
 * SetDefaultParameters does not touch the navigation point filter, which has its own function
 * here, so a full reset needs both calls.
 */
#include "shell/settings/ParameterSet.h"

void SetDefaultParameters(ParameterSet& p) {
    auto& pub = p.m_PublicPar;
    pub.GPSCOM = {1, 57600};
    // A load never reads these two numbers back, so it leaves them as set here.
    pub.GPRSCOM = {3, 9600};
    pub.GPSPar.nMarkAngle = 5;
    pub.strProjectPath = L"\\Application Data";
    pub.CalPar.bGraphAutoCenter = 0;

    p.m_StorePar.strPathSog.clear();

    auto& rec = p.m_RecordPar;
    rec.AntPar.dHgt = 1.5;
    rec.AntPar.nMakesureMode = 1;
    rec.dMaxPDOP = 5.0;
    rec.dMaxStandardDeviationOfResiduals = 1.0;
    rec.nRecordForm = 0;
    rec.nSmoothTimes = 30;
    rec.nElementMode = 0;
    // Metres, because mode 0 above is not recording by time.
    rec.nElementInterval = 5.0;
    rec.nElementUpdateForm = 0;
    rec.nRecordCondition = 0;
    rec.nNumber = 3;
    rec.nAddToCorLibType = 1;
    rec.nUseExtProperty = 0;
    rec.strName = L"?";
    rec.strRemark.clear();

    auto& rt = p.m_RealtimePar;
    rt.nRealtimeType = 1;
    rt.nExtSourceType = 0;
    rt.nExtSourceConnectMode = 2;
    rt.strNetIP = kDefaultCasterAddress;
    rt.nNetPort = 6060;
    rt.bDNS = 0;
    rt.strNetDNS = kDefaultCasterHost;
    rt.strNetMountpoint = L"[RTD]";
    rt.strNetUser.clear();
    rt.strNetPassword.clear();
    rt.nCOMPort = 5;
    rt.nCOMBaud = 57600;
    rt.APNPar = {L"cmnet", L"", L""};
    rt.bAutoConnect = 1;
    rt.nSendGGAInterval = 10;
    rt.SBASPar = {0, L"129", L"137"};

    auto& ef = p.m_ElementFilterPar;
    // Resets the filter fields that are not set below, whatever the set held before.
    ef = ElementFilterPar{};
    ef.bShowFilter = 1;
    ef.nRecentNum = 50;

    auto& unit = p.m_UnitPar;
    unit.strZone = L"8.0000";
    unit.nNEDisplayType = 0;
    auto& nmea = unit.NMEAOutputPar;
    nmea.bOutput = 0;
    nmea.COMPar = {5, 57600};
    nmea.bGGA = 1;
    nmea.bZDA = 1;
    nmea.bGLL = 0;
    nmea.bRMC = 0;
    nmea.bGSA = 1;
    nmea.bGSV = 1;
    nmea.bVTG = 0;

    p.m_SurveillePar.bSendRecordData = 0;
}

void SetDefaultNavPointFilter(NavStaketoutPointDisplayFilterPar& f) {
    f = NavStaketoutPointDisplayFilterPar{};
    f.bStakeout = 1;
}
