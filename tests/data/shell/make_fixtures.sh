#!/bin/sh
# Writes the byte-exact settings-file fixtures: the texts below are typed by hand
# (UTF-8, one line each), iconv turns them into GBK and sed gives them CR LF ends.
# Run from anywhere: sh tests/data/shell/make_fixtures.sh
set -eu
cd "$(dirname "$0")"

gbk_crlf() { sed 's/$/\r/' | iconv -f UTF-8 -t GBK > "$1"; }

# The lines of the write sequence in ParamFileTest.WritesTypedLinesByteExact.
gbk_crlf param_lines.gbk <<'TXT'
[Project.strName]测试项目
[RecordPar.AntPar.dHgt]1.5000000000
[A.nNeg]-42
[A.dNeg]-0.1234567891
[A.strEmpty]
[A.strBreak]line one  line two
[A.dBig]6378137.0000000000
[A.nMax]2147483647
TXT

# A fresh installation's parameter file: the 72 keys in order with their defaults.
gbk_crlf PublicPar_defaults.gbk <<'TXT'
[PublicPar.GPSCOM.nCOM]1
[PublicPar.GPSCOM.nBaud]57600
[PublicPar.GPRSCOM.nCOM]3
[PublicPar.GPRSCOM.nBaud]9600
[PublicPar.GPSPar.nMarkAngle]5
[PublicPar.strProjectPath]\Application Data
[StorePar.strPathSog]
[RecordPar.AntPar.dHgt]1.5000000000
[RecordPar.AntPar.nMakesureMode]1
[RecordPar.dMaxPDOP]5.0000000000
[RecordPar.dMaxStandardDeviationOfResiduals]1.0000000000
[RecordPar.nRecordForm]0
[RecordPar.nSmoothTimes]30
[RecordPar.nElementMode]0
[RecordPar.nElementInterval]5.0000000000
[RecordPar.nElementUpdateForm]0
[RecordPar.nRecordCondition]0
[RecordPar.nNumber]3
[RecordPar.nAddToCorLibType]1
[RecordPar.nUseExtProperty]0
[RecordPar.strName]?
[RecordPar.strRemark]
[RealtimePar.nRealtimeType]1
[RealtimePar.nExtSourceType]0
[RealtimePar.nExtSourceConnectMode]2
[RealtimePar.strNetIP]127.0.0.1
[RealtimePar.nNetPort]6060
[RealtimePar.bDNS]0
[RealtimePar.strNetDNS]localhost
[RealtimePar.strNetMountpoint][RTD]
[RealtimePar.strNetUser]
[RealtimePar.strNetPassword]
[RealtimePar.nCOMPort]5
[RealtimePar.nCOMBaud]57600
[RealtimePar.APNPar.strAPNServ]cmnet
[RealtimePar.APNPar.strUser]
[RealtimePar.APNPar.strPassword]
[RealtimePar.bAutoConnect]1
[RealtimePar.nSendGGAInterval]10
[RealtimePar.SBASPar.nMode]0
[RealtimePar.SBASPar.strSat1Prn]129
[RealtimePar.SBASPar.strSat2Prn]137
[ElementFilterPar.bShowFilter]1
[ElementFilterPar.bByType]0
[ElementFilterPar.nType]0
[ElementFilterPar.bByRecordStatus]0
[ElementFilterPar.nRecordStatus]0
[ElementFilterPar.bByRecentNum]0
[ElementFilterPar.nRecentNum]50
[ElementFilterPar.bByName]0
[ElementFilterPar.strName]
[ElementFilterPar.bByRemark]0
[ElementFilterPar.strRemark]
[UnitPar.strZone]8.0000
[UnitPar.nNEDisplayType]0
[UnitPar.NMEAOutputPar.bOutput]0
[UnitPar.NMEAOutputPar.COMPar.nCOM]5
[UnitPar.NMEAOutputPar.COMPar.nBaud]57600
[UnitPar.NMEAOutputPar.bGGA]1
[UnitPar.NMEAOutputPar.bZDA]1
[UnitPar.NMEAOutputPar.bGLL]0
[UnitPar.NMEAOutputPar.bRMC]0
[UnitPar.NMEAOutputPar.bGSA]1
[UnitPar.NMEAOutputPar.bGSV]1
[UnitPar.NMEAOutputPar.bVTG]0
[PublicPar.CalPar.bGraphAutoCenter]0
[NavStaketoutPointDisplayFilterPar.bSurvey]0
[NavStaketoutPointDisplayFilterPar.bControl]0
[NavStaketoutPointDisplayFilterPar.bInput]0
[NavStaketoutPointDisplayFilterPar.bCalculate]0
[NavStaketoutPointDisplayFilterPar.bStakeout]1
[SurveillePar.bSendRecordData]0
TXT

# A project's parameter file with every key away from its default (ParameterSetTest's
# CustomParameters() holds the same values member by member).
gbk_crlf PublicPar_custom.gbk <<'TXT'
[PublicPar.GPSCOM.nCOM]2
[PublicPar.GPSCOM.nBaud]115200
[PublicPar.GPRSCOM.nCOM]4
[PublicPar.GPRSCOM.nBaud]19200
[PublicPar.GPSPar.nMarkAngle]10
[PublicPar.strProjectPath]\Storage Card\测量项目
[StorePar.strPathSog]\Storage Card\测量项目\Data\道路中线.sog
[RecordPar.AntPar.dHgt]1.8250000000
[RecordPar.AntPar.nMakesureMode]0
[RecordPar.dMaxPDOP]3.5000000000
[RecordPar.dMaxStandardDeviationOfResiduals]0.0500000000
[RecordPar.nRecordForm]1
[RecordPar.nSmoothTimes]10
[RecordPar.nElementMode]2
[RecordPar.nElementInterval]2.5000000000
[RecordPar.nElementUpdateForm]1
[RecordPar.nRecordCondition]1
[RecordPar.nNumber]0
[RecordPar.nAddToCorLibType]0
[RecordPar.nUseExtProperty]1
[RecordPar.strName]K12+300
[RecordPar.strRemark]路边 [RealtimePar.strNetUser]x
[RealtimePar.nRealtimeType]0
[RealtimePar.nExtSourceType]1
[RealtimePar.nExtSourceConnectMode]0
[RealtimePar.strNetIP]192.0.2.17
[RealtimePar.nNetPort]2101
[RealtimePar.bDNS]1
[RealtimePar.strNetDNS]caster.example.org
[RealtimePar.strNetMountpoint]RTCM32_GG
[RealtimePar.strNetUser]surveyor
[RealtimePar.strNetPassword]p@ss;w0rd
[RealtimePar.nCOMPort]7
[RealtimePar.nCOMBaud]38400
[RealtimePar.APNPar.strAPNServ]uninet
[RealtimePar.APNPar.strUser]apnuser
[RealtimePar.APNPar.strPassword]apnpass
[RealtimePar.bAutoConnect]0
[RealtimePar.nSendGGAInterval]5
[RealtimePar.SBASPar.nMode]1
[RealtimePar.SBASPar.strSat1Prn]120
[RealtimePar.SBASPar.strSat2Prn]124
[ElementFilterPar.bShowFilter]0
[ElementFilterPar.bByType]1
[ElementFilterPar.nType]2
[ElementFilterPar.bByRecordStatus]1
[ElementFilterPar.nRecordStatus]4
[ElementFilterPar.bByRecentNum]1
[ElementFilterPar.nRecentNum]20
[ElementFilterPar.bByName]1
[ElementFilterPar.strName]P1
[ElementFilterPar.bByRemark]1
[ElementFilterPar.strRemark]桥
[UnitPar.strZone]-3.3000
[UnitPar.nNEDisplayType]1
[UnitPar.NMEAOutputPar.bOutput]1
[UnitPar.NMEAOutputPar.COMPar.nCOM]6
[UnitPar.NMEAOutputPar.COMPar.nBaud]4800
[UnitPar.NMEAOutputPar.bGGA]0
[UnitPar.NMEAOutputPar.bZDA]0
[UnitPar.NMEAOutputPar.bGLL]1
[UnitPar.NMEAOutputPar.bRMC]1
[UnitPar.NMEAOutputPar.bGSA]0
[UnitPar.NMEAOutputPar.bGSV]0
[UnitPar.NMEAOutputPar.bVTG]1
[PublicPar.CalPar.bGraphAutoCenter]1
[NavStaketoutPointDisplayFilterPar.bSurvey]1
[NavStaketoutPointDisplayFilterPar.bControl]1
[NavStaketoutPointDisplayFilterPar.bInput]1
[NavStaketoutPointDisplayFilterPar.bCalculate]1
[NavStaketoutPointDisplayFilterPar.bStakeout]0
[SurveillePar.bSendRecordData]1
TXT
