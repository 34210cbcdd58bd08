#pragma once
// The parameter file's keys in file order, each bound to its member. One list
// serves saving and loading, so the two can never disagree.
#include "shell/settings/ParameterSet.h"

enum class ParameterUse { ReadWrite, WriteOnly };

// visit(key, member, use) for every key; member is int32_t&, double& or std::wstring&.
template <class ParameterSetT, class Visit>
void ForEachParameter(ParameterSetT& p, Visit&& visit) {
    auto& pub = p.m_PublicPar;
    visit(L"PublicPar.GPSCOM.nCOM", pub.GPSCOM.nCOM, ParameterUse::ReadWrite);
    visit(L"PublicPar.GPSCOM.nBaud", pub.GPSCOM.nBaud, ParameterUse::ReadWrite);
    visit(L"PublicPar.GPRSCOM.nCOM", pub.GPRSCOM.nCOM, ParameterUse::WriteOnly);
    visit(L"PublicPar.GPRSCOM.nBaud", pub.GPRSCOM.nBaud, ParameterUse::WriteOnly);
    visit(L"PublicPar.GPSPar.nMarkAngle", pub.GPSPar.nMarkAngle, ParameterUse::ReadWrite);
    visit(L"PublicPar.strProjectPath", pub.strProjectPath, ParameterUse::ReadWrite);

    visit(L"StorePar.strPathSog", p.m_StorePar.strPathSog, ParameterUse::ReadWrite);

    auto& rec = p.m_RecordPar;
    visit(L"RecordPar.AntPar.dHgt", rec.AntPar.dHgt, ParameterUse::ReadWrite);
    visit(L"RecordPar.AntPar.nMakesureMode", rec.AntPar.nMakesureMode, ParameterUse::ReadWrite);
    visit(L"RecordPar.dMaxPDOP", rec.dMaxPDOP, ParameterUse::ReadWrite);
    visit(L"RecordPar.dMaxStandardDeviationOfResiduals", rec.dMaxStandardDeviationOfResiduals, ParameterUse::ReadWrite);
    visit(L"RecordPar.nRecordForm", rec.nRecordForm, ParameterUse::ReadWrite);
    visit(L"RecordPar.nSmoothTimes", rec.nSmoothTimes, ParameterUse::ReadWrite);
    visit(L"RecordPar.nElementMode", rec.nElementMode, ParameterUse::ReadWrite);
    visit(L"RecordPar.nElementInterval", rec.nElementInterval, ParameterUse::ReadWrite);
    visit(L"RecordPar.nElementUpdateForm", rec.nElementUpdateForm, ParameterUse::ReadWrite);
    visit(L"RecordPar.nRecordCondition", rec.nRecordCondition, ParameterUse::ReadWrite);
    visit(L"RecordPar.nNumber", rec.nNumber, ParameterUse::ReadWrite);
    visit(L"RecordPar.nAddToCorLibType", rec.nAddToCorLibType, ParameterUse::ReadWrite);
    visit(L"RecordPar.nUseExtProperty", rec.nUseExtProperty, ParameterUse::ReadWrite);
    visit(L"RecordPar.strName", rec.strName, ParameterUse::ReadWrite);
    visit(L"RecordPar.strRemark", rec.strRemark, ParameterUse::ReadWrite);

    auto& rt = p.m_RealtimePar;
    visit(L"RealtimePar.nRealtimeType", rt.nRealtimeType, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nExtSourceType", rt.nExtSourceType, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nExtSourceConnectMode", rt.nExtSourceConnectMode, ParameterUse::ReadWrite);
    visit(L"RealtimePar.strNetIP", rt.strNetIP, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nNetPort", rt.nNetPort, ParameterUse::ReadWrite);
    visit(L"RealtimePar.bDNS", rt.bDNS, ParameterUse::ReadWrite);
    visit(L"RealtimePar.strNetDNS", rt.strNetDNS, ParameterUse::ReadWrite);
    visit(L"RealtimePar.strNetMountpoint", rt.strNetMountpoint, ParameterUse::ReadWrite);
    visit(L"RealtimePar.strNetUser", rt.strNetUser, ParameterUse::ReadWrite);
    visit(L"RealtimePar.strNetPassword", rt.strNetPassword, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nCOMPort", rt.nCOMPort, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nCOMBaud", rt.nCOMBaud, ParameterUse::ReadWrite);
    visit(L"RealtimePar.APNPar.strAPNServ", rt.APNPar.strAPNServ, ParameterUse::ReadWrite);
    visit(L"RealtimePar.APNPar.strUser", rt.APNPar.strUser, ParameterUse::ReadWrite);
    visit(L"RealtimePar.APNPar.strPassword", rt.APNPar.strPassword, ParameterUse::ReadWrite);
    visit(L"RealtimePar.bAutoConnect", rt.bAutoConnect, ParameterUse::ReadWrite);
    visit(L"RealtimePar.nSendGGAInterval", rt.nSendGGAInterval, ParameterUse::ReadWrite);
    visit(L"RealtimePar.SBASPar.nMode", rt.SBASPar.nMode, ParameterUse::ReadWrite);
    visit(L"RealtimePar.SBASPar.strSat1Prn", rt.SBASPar.strSat1Prn, ParameterUse::ReadWrite);
    visit(L"RealtimePar.SBASPar.strSat2Prn", rt.SBASPar.strSat2Prn, ParameterUse::ReadWrite);

    auto& ef = p.m_ElementFilterPar;
    visit(L"ElementFilterPar.bShowFilter", ef.bShowFilter, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.bByType", ef.bByType, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.nType", ef.nType, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.bByRecordStatus", ef.bByRecordStatus, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.nRecordStatus", ef.nRecordStatus, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.bByRecentNum", ef.bByRecentNum, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.nRecentNum", ef.nRecentNum, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.bByName", ef.bByName, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.strName", ef.strName, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.bByRemark", ef.bByRemark, ParameterUse::ReadWrite);
    visit(L"ElementFilterPar.strRemark", ef.strRemark, ParameterUse::ReadWrite);

    auto& unit = p.m_UnitPar;
    auto& nmea = unit.NMEAOutputPar;
    visit(L"UnitPar.strZone", unit.strZone, ParameterUse::ReadWrite);
    visit(L"UnitPar.nNEDisplayType", unit.nNEDisplayType, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bOutput", nmea.bOutput, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.COMPar.nCOM", nmea.COMPar.nCOM, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.COMPar.nBaud", nmea.COMPar.nBaud, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bGGA", nmea.bGGA, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bZDA", nmea.bZDA, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bGLL", nmea.bGLL, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bRMC", nmea.bRMC, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bGSA", nmea.bGSA, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bGSV", nmea.bGSV, ParameterUse::ReadWrite);
    visit(L"UnitPar.NMEAOutputPar.bVTG", nmea.bVTG, ParameterUse::ReadWrite);

    visit(L"PublicPar.CalPar.bGraphAutoCenter", pub.CalPar.bGraphAutoCenter, ParameterUse::ReadWrite);

    auto& nav = p.m_NavStaketoutPointDisplayFilterPar;
    visit(L"NavStaketoutPointDisplayFilterPar.bSurvey", nav.bSurvey, ParameterUse::ReadWrite);
    visit(L"NavStaketoutPointDisplayFilterPar.bControl", nav.bControl, ParameterUse::ReadWrite);
    visit(L"NavStaketoutPointDisplayFilterPar.bInput", nav.bInput, ParameterUse::ReadWrite);
    visit(L"NavStaketoutPointDisplayFilterPar.bCalculate", nav.bCalculate, ParameterUse::ReadWrite);
    visit(L"NavStaketoutPointDisplayFilterPar.bStakeout", nav.bStakeout, ParameterUse::ReadWrite);

    visit(L"SurveillePar.bSendRecordData", p.m_SurveillePar.bSendRecordData, ParameterUse::ReadWrite);
}
