/*
 * Lists each stored parameter once, as a key, a member, a use and a range, and hands them in turn
 * to a visitor. The Writer and Reader of ParameterFile.cpp are such visitors: they pick the
 * settings file call by the member's type and by whether a range is given. Rows are found by key,
 * not by position, so the order here shapes a newly created file but not the rows an existing file
 * already has. The one order a load depends on is the recording mode before the recording
 * interval.
 */
#pragma once
// The parameter file's keys in file order, each bound to its member. One list
// serves saving and loading, so the two can never disagree.
#include <optional>

#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParameterSet.h"

// A WriteOnly key is saved but skipped on loading. Editing its row by hand therefore has no effect
// on the program, and the next save puts the member's value back.
enum class ParameterUse { ReadWrite, WriteOnly };

// The kind of number an entry takes for a key, when an entry types it; the
// reader takes such a number only within the kind's range.
using ParameterRange = std::optional<Quantity>;
// Makes the visitors call the overloads without a range. A number must still parse: an empty row
// or "abc" leaves the member alone, while "12abc" gives 12.
inline constexpr ParameterRange kAnyValue = std::nullopt;

// The recording interval is seconds when recording by time (mode 1), metres otherwise.
inline ParameterRange IntervalRange(int32_t elementMode) {
    // Modes other than 1 all count as distance, also numbers no other code here names, since the
    // mode is itself read without a range. With the defaults, mode 0 and interval 5.0, the 5.0 is
    // checked as a distance.
    return elementMode == 1 ? Quantity::kTimeInterval : Quantity::kDistanceInterval;
}

// visit(key, member, use, range) for every key; member is int32_t&, double& or
// std::wstring&. The recording interval's range follows the recording mode, which
// comes before it, so a reader sees the mode it has just read.
template <class ParameterSetT, class Visit>
void ForEachParameter(ParameterSetT& p, Visit&& visit) {
    // When saving, ParameterSetT is deduced as const, so these references and the members passed
    // on are const too. The same list thus serves a Writer that cannot change the set and a Reader
    // that must.
    auto& pub = p.m_PublicPar;
    // The key text is the only link to rows already on disk. After a key is renamed here, a load
    // no longer finds the old row and the member keeps its value, while a save adds the new key
    // and leaves the old row in place.
    visit(L"PublicPar.GPSCOM.nCOM", pub.GPSCOM.nCOM, ParameterUse::ReadWrite, kAnyValue);
    visit(L"PublicPar.GPSCOM.nBaud", pub.GPSCOM.nBaud, ParameterUse::ReadWrite, kAnyValue);
    visit(L"PublicPar.GPRSCOM.nCOM", pub.GPRSCOM.nCOM, ParameterUse::WriteOnly, kAnyValue);
    visit(L"PublicPar.GPRSCOM.nBaud", pub.GPRSCOM.nBaud, ParameterUse::WriteOnly, kAnyValue);
    visit(L"PublicPar.GPSPar.nMarkAngle", pub.GPSPar.nMarkAngle, ParameterUse::ReadWrite, Quantity::kElevationMask);
    visit(L"PublicPar.strProjectPath", pub.strProjectPath, ParameterUse::ReadWrite, kAnyValue);

    visit(L"StorePar.strPathSog", p.m_StorePar.strPathSog, ParameterUse::ReadWrite, kAnyValue);

    auto& rec = p.m_RecordPar;
    // Doubles are written with ten decimals, so 1.5 becomes "1.5000000000". A row that already
    // reads "1.5" parses to the same number and keeps its bytes on saving.
    visit(L"RecordPar.AntPar.dHgt", rec.AntPar.dHgt, ParameterUse::ReadWrite, Quantity::kAntennaHeight);
    visit(L"RecordPar.AntPar.nMakesureMode", rec.AntPar.nMakesureMode, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.dMaxPDOP", rec.dMaxPDOP, ParameterUse::ReadWrite, Quantity::kMaxPdop);
    visit(L"RecordPar.dMaxStandardDeviationOfResiduals", rec.dMaxStandardDeviationOfResiduals, ParameterUse::ReadWrite, Quantity::kMaxStd);
    visit(L"RecordPar.nRecordForm", rec.nRecordForm, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.nSmoothTimes", rec.nSmoothTimes, ParameterUse::ReadWrite, Quantity::kSmoothingCount);
    visit(L"RecordPar.nElementMode", rec.nElementMode, ParameterUse::ReadWrite, kAnyValue);
    // The range is worked out at this call, after the visit above has stored the mode. Were the
    // two swapped, a file with mode 1 loaded over a set with mode 0 would have its seconds checked
    // as metres. When the file has no usable mode row, the mode already in the set decides.
    visit(L"RecordPar.nElementInterval", rec.nElementInterval, ParameterUse::ReadWrite, IntervalRange(rec.nElementMode));
    visit(L"RecordPar.nElementUpdateForm", rec.nElementUpdateForm, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.nRecordCondition", rec.nRecordCondition, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.nNumber", rec.nNumber, ParameterUse::ReadWrite, Quantity::kRecordCount);
    visit(L"RecordPar.nAddToCorLibType", rec.nAddToCorLibType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.nUseExtProperty", rec.nUseExtProperty, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RecordPar.strName", rec.strName, ParameterUse::ReadWrite, kAnyValue);
    // An empty text row counts as a value: loading it clears the member, whereas an empty number
    // row is treated as absent.
    visit(L"RecordPar.strRemark", rec.strRemark, ParameterUse::ReadWrite, kAnyValue);

    auto& rt = p.m_RealtimePar;
    visit(L"RealtimePar.nRealtimeType", rt.nRealtimeType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.nExtSourceType", rt.nExtSourceType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.nExtSourceConnectMode", rt.nExtSourceConnectMode, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.strNetIP", rt.strNetIP, ParameterUse::ReadWrite, kAnyValue);
    // If the row holds "abc" and the member 6060, a load keeps 6060. The next save puts a row with
    // 6060 before the "abc" row, which stays, and later loads take the first of the two.
    visit(L"RealtimePar.nNetPort", rt.nNetPort, ParameterUse::ReadWrite, Quantity::kTcpPort);
    // Flags are int32_t like the other whole numbers, as the visitors have no branch for bool. A
    // row holding 2 loads as 2 and is not reduced to 1.
    visit(L"RealtimePar.bDNS", rt.bDNS, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.strNetDNS", rt.strNetDNS, ParameterUse::ReadWrite, kAnyValue);
    // The value may hold brackets of its own. The default gives
    // "[RealtimePar.strNetMountpoint][RTD]", where the first ']' ends the key and "[RTD]" is read
    // back whole.
    visit(L"RealtimePar.strNetMountpoint", rt.strNetMountpoint, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.strNetUser", rt.strNetUser, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.strNetPassword", rt.strNetPassword, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.nCOMPort", rt.nCOMPort, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.nCOMBaud", rt.nCOMBaud, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.APNPar.strAPNServ", rt.APNPar.strAPNServ, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.APNPar.strUser", rt.APNPar.strUser, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.APNPar.strPassword", rt.APNPar.strPassword, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.bAutoConnect", rt.bAutoConnect, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.nSendGGAInterval", rt.nSendGGAInterval, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.SBASPar.nMode", rt.SBASPar.nMode, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.SBASPar.strSat1Prn", rt.SBASPar.strSat1Prn, ParameterUse::ReadWrite, kAnyValue);
    visit(L"RealtimePar.SBASPar.strSat2Prn", rt.SBASPar.strSat2Prn, ParameterUse::ReadWrite, kAnyValue);

    auto& ef = p.m_ElementFilterPar;
    visit(L"ElementFilterPar.bShowFilter", ef.bShowFilter, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.bByType", ef.bByType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.nType", ef.nType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.bByRecordStatus", ef.bByRecordStatus, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.nRecordStatus", ef.nRecordStatus, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.bByRecentNum", ef.bByRecentNum, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.nRecentNum", ef.nRecentNum, ParameterUse::ReadWrite, Quantity::kRecentCount);
    visit(L"ElementFilterPar.bByName", ef.bByName, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.strName", ef.strName, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.bByRemark", ef.bByRemark, ParameterUse::ReadWrite, kAnyValue);
    visit(L"ElementFilterPar.strRemark", ef.strRemark, ParameterUse::ReadWrite, kAnyValue);

    auto& unit = p.m_UnitPar;
    auto& nmea = unit.NMEAOutputPar;
    // Kept as text, so "8.0000" comes back with its zeros and no number check is made on loading.
    visit(L"UnitPar.strZone", unit.strZone, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.nNEDisplayType", unit.nNEDisplayType, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bOutput", nmea.bOutput, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.COMPar.nCOM", nmea.COMPar.nCOM, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.COMPar.nBaud", nmea.COMPar.nBaud, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bGGA", nmea.bGGA, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bZDA", nmea.bZDA, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bGLL", nmea.bGLL, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bRMC", nmea.bRMC, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bGSA", nmea.bGSA, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bGSV", nmea.bGSV, ParameterUse::ReadWrite, kAnyValue);
    visit(L"UnitPar.NMEAOutputPar.bVTG", nmea.bVTG, ParameterUse::ReadWrite, kAnyValue);

    // Stands apart from the other PublicPar keys, so a newly created file has its row here, after
    // the UnitPar rows.
    visit(L"PublicPar.CalPar.bGraphAutoCenter", pub.CalPar.bGraphAutoCenter, ParameterUse::ReadWrite, kAnyValue);

    auto& nav = p.m_NavStaketoutPointDisplayFilterPar;
    visit(L"NavStaketoutPointDisplayFilterPar.bSurvey", nav.bSurvey, ParameterUse::ReadWrite, kAnyValue);
    visit(L"NavStaketoutPointDisplayFilterPar.bControl", nav.bControl, ParameterUse::ReadWrite, kAnyValue);
    visit(L"NavStaketoutPointDisplayFilterPar.bInput", nav.bInput, ParameterUse::ReadWrite, kAnyValue);
    visit(L"NavStaketoutPointDisplayFilterPar.bCalculate", nav.bCalculate, ParameterUse::ReadWrite, kAnyValue);
    visit(L"NavStaketoutPointDisplayFilterPar.bStakeout", nav.bStakeout, ParameterUse::ReadWrite, kAnyValue);

    // A key added to this list needs no change in the visitors if its member has one of the three
    // types. An existing file gains the row at the next save; until then a load leaves the member
    // as the caller set it.
    visit(L"SurveillePar.bSendRecordData", p.m_SurveillePar.bSendRecordData, ParameterUse::ReadWrite, kAnyValue);
}
