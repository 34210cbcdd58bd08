// What the navigation screens need of the main frame, which implements it and
// hands it over (SetNavHost) before the content frame creates the view.
#pragma once

#include <array>

#include "datastore/Project.h"
#include "platform/base/WinTypes.h"
#include "tools/nav/NavEngine.h"

class INavHost {
public:
    virtual ~INavHost() = default;
    // The one navigation engine of the run.
    virtual CNavEngine& NavEngine() = 0;
    // The view settings every map shares.
    virtual GraphPar* NavMapSettings() = 0;
    virtual CProject& NavProject() = 0;
    // The five point-source flags of the navigation list: survey, control, input, calculate, stakeout.
    virtual std::array<int, 5> NavFilterFlags() = 0;
    virtual void RegisterSolutionReceiver(HWND window) = 0;
    virtual void SendSubMenu(WPARAM wParam, LPARAM lParam) = 0;
    virtual void PinMainWindow() = 0;
    // Gives a geodetic library point its grid position in the installed coordinate
    // system; false leaves it without one.
    virtual bool PlaceTarget(StakeTarget& target) = 0;
    // Tells the user that the navigation settings could not be written.
    // The settings file refused a save: why, and where the settings are kept instead ("" when nowhere).
    virtual void ShowSettingsNotSaved(const std::wstring& reason, const std::wstring& copy) = 0;
};

void SetNavHost(INavHost* host);
INavHost* NavHost();

// Targets of the library's shown points, in library order, deleted ones left out.
std::vector<StakeTarget> NavTargetsFrom(INavHost& host, const CorLibPointList& shown);
// The library's points that pass the navigation filter, as targets.
std::vector<StakeTarget> LoadNavTargets(INavHost& host);
