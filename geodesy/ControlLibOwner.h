#pragma once

#include <string>
#include <vector>

#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"

// The result blocks a solution hands to the report screen.
struct ControlLibResultBlocks {
    CGeodesy::SevenPar seven;
    CGeodesy::PlanePar plane;
    CGeodesy::FitPar fit;
    CGeodesy::CorrectPar correct;
};

// What the control-point library needs of the program around it: the main
// frame's current coordinate system and its install routine, the project's
// coordinate-system file and operation log, and the report screen.
class ControlLibOwner {
public:
    virtual ~ControlLibOwner() = default;
    virtual CoordSysParams CurrentCoordSys() const = 0;
    // Installs a system as the current one (log line, current file, engine).
    virtual void ApplyCoordSys(const CoordSysParams& cs) = 0;
    // The project's coordinate-system file; empty when no project is open.
    virtual std::wstring ProjectCoordSysPath() const = 0;
    // One dated line in the project's operation log, and the log's path.
    virtual void WriteLog(const std::wstring& text) = 0;
    virtual std::wstring LogPath() const = 0;
    // Shows the residual report modally.
    virtual void ShowReport(const std::vector<std::wstring>& lines, const ControlLibResultBlocks& blocks) = 0;
};
