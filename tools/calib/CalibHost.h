// What the calibration, conversion and site-correction screens need of the
// program around them (the main frame): its current coordinate system, the
// open project's control-point library, the receiver's current solution with
// its residual, the antenna height, and the reference station's position.
#pragma once

#include "geodesy/ControlLib.h"
#include "geodesy/CoordSysParams.h"
#include "platform/base/WinTypes.h"
#include "receiver/SolutionRecord.h"

#include <string>

class ICalibHost {
public:
    virtual ~ICalibHost() = default;
    virtual CoordSysParams CurrentCoordSys() = 0;
    virtual CControlLib& ControlLib() = 0;
    // The open project's Config folder (ends with a separator).
    virtual std::wstring ConfigFolder() = 0;
    virtual const SolutionRecord& Solution() = 0;
    // The window that gets every solution while it is registered; a window
    // that goes away gives the slot up only when it still holds it.
    virtual void SetSolutionTarget(HWND window) = 0;
    virtual void ReleaseSolutionTarget(HWND window) = 0;
    virtual double AntennaHeight() = 0;
    virtual int AntennaMode() = 0;
    // Stores and saves the antenna height and its measuring mode.
    virtual void SetAntenna(double height, int mode) = 0;
    // The reference station's geocentric position, once one has been received.
    virtual bool BaseStationXyz(double& x, double& y, double& z) = 0;
};

void SetCalibHost(ICalibHost* host);
ICalibHost* CalibHost();
