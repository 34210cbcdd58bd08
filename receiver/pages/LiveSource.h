// What the live status pages need of the main frame, which implements it and
// hands it over once (SetLiveSource) before the content frame creates a page.
#pragma once

#include "datastore/CorLib.h"
#include "platform/base/WinTypes.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/BaseMonitor.h"
#include "receiver/PositionTexts.h"

class ILiveSource {
public:
    virtual ~ILiveSource() = default;
    virtual const PositionTexts& Texts() = 0;
    // The frame's current solution.
    virtual const SolutionRecord& Solution() = 0;
    virtual CBaseMonitor& BaseMonitor() = 0;
    // Elevation mask in whole degrees.
    virtual int ElevationMask() = 0;
    // The page that receives the solution from now on.
    virtual void SetSolutionTarget(HWND page) = 0;
    // The content views' erase: the main window back to (0, 50), 480 x 538.
    virtual void PinMainWindow() = 0;
    // One point into the current project's coordinate library.
    virtual bool AppendToCoordinateLibrary(const CorLibPoint& point) = 0;
};

void SetLiveSource(ILiveSource* source);
ILiveSource* LiveSource();

// Registers the pages' run-time classes ("CStatePlane", "CStateSatInfo",
// "CStateSatGraph") for the content frame.
void RegisterLiveStatusPages();
