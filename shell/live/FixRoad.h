// The road of one receiver fix through the main frame: the receiver port's
// bytes are decoded; each position block fills the live solution, which is
// converted to the local grid, written as GGA to the NMEA port, sent as
// "$NAV," to the position clients, handed to the windows that follow the fix,
// and now and then sets the platform's clock. Raw observation blocks go to the
// static observation file while static recording runs.
#pragma once

#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"
#include "receiver/BinDecoder.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/NmeaOutput.h"
#include "receiver/PositionTexts.h"
#include "shell/settings/ParameterSet.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IFixRoadHost {
public:
    virtual ~IFixRoadHost() = default;
    // Degrees and metres in, local grid metres out (grid, vertical adjustment,
    // single-point correction, height fitting).
    virtual void WgsToLocal(double lat, double lon, double h, double& north, double& east, double& up) = 0;
    // The receiver sent something the decoder understood.
    virtual void ReceiverDataArrived() = 0;
    virtual bool NmeaPortIsOpen() = 0;
    virtual void WriteNmea(const std::wstring& sentence) = 0;
    // Bytes to every client of the position server.
    virtual void SendToPositionClients(const std::string& bytes) = 0;
    // UM_SOLUTION to the open record dialog.
    virtual void SendSolutionToRecordDialog() = 0;
    // The current feature's automatic recording.
    virtual void RunAutomaticRecording() = 0;
    // UM_SOLUTION to the solution target, the status line, the map view (only
    // when toMapView) and the compass dialog.
    virtual void DistributeSolution(bool toMapView) = 0;
    // The reference station's earth-centred position; false while unknown.
    virtual bool ReferenceStation(double xyz[3]) = 0;
    // The static observation file: appends and header, UM_ELAPSED to the status line.
    virtual bool StaticRecordingOn() = 0;
    virtual bool StaticHasHeader() = 0;
    virtual void StaticWriteHeader(const SolutionRecord& record) = 0;
    virtual void StaticAppend(const uint8_t* bytes, size_t length) = 0;
    virtual void StaticElapsed(uint32_t secondsOfWeek) = 0;
};

class CFixRoad {
public:
    // geodesy and coordSys: the frame's engine of the fix road and the installed system.
    CFixRoad(IFixRoadHost& host, const ParameterSet& settings, CGeodesy& geodesy, const CoordSysParams& coordSys,
             CNmeaOutput& nmea, SolutionRecord& live);

    // Handler of UM_GPSDATA.
    void OnGpsData(const uint8_t* bytes, size_t count);

    CBinDecoder& Decoder() { return decoder_; }
    const PositionTexts& Texts() const { return texts_; }
    int Fixes() const { return fixes_; }
    // Static observation times (GPS seconds of week), -1 before the first block.
    double StaticStart() const { return staticStart_; }
    double StaticLast() const { return staticLast_; }
    void ResetStaticTimes() { staticStart_ = staticLast_ = -1.0; }

private:
    void TakeFix();
    void SetClockFromFix();
    void StaticObservation();

    IFixRoadHost& host_;
    const ParameterSet& settings_;
    CGeodesy& geodesy_;
    const CoordSysParams& coordSys_;
    CNmeaOutput& nmea_;
    SolutionRecord& live_;
    CBinDecoder decoder_;
    PositionTexts texts_;
    int clockCounter_ = 500;
    int fixes_ = 0;
    double staticStart_ = -1.0;
    double staticLast_ = -1.0;
};
