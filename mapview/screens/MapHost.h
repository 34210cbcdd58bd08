// What the map view needs of the main frame, which implements it and hands it
// over (SetMapHost) before the content frame creates the view.
#pragma once

#include "datastore/DataFileStore.h"
#include "geodesy/CoordSysParams.h"
#include "mapview/engine/Graph.h"
#include "platform/base/WinTypes.h"
#include "shell/settings/ParameterSet.h"

class IMapHost {
public:
    virtual ~IMapHost() = default;
    virtual CGraph* MapEngine() = 0;
    virtual GraphPar* MapSettings() = 0;
    // "PublicPar.CalPar.bGraphAutoCenter": the map follows the position.
    virtual bool MapAutoCenter() = 0;
    virtual void SetMapViewActive(bool active) = 0;
    virtual bool MapViewActive() = 0;
    virtual void SetMapViewWindow(HWND view) = 0;
    // The status line's window that shows the stored-record count.
    virtual HWND RecordCountWindow() = 0;
    virtual CoordSysParams MapCoordSys() = 0;
    virtual ElementFilterPar DisplayFilter() = 0;
    virtual CDataFileStore& OpenDataFile() = 0;
    virtual BackgroundFileList& BackgroundFiles() = 0;
    // The raster image list; its first entry names the georeference file.
    virtual BackgroundFileList& ImageFiles() = 0;
    // The content views' erase: the main window back to (0, 50), 480 x 538.
    virtual void PinMainWindow() = 0;
    // Shows a background file's problem to the user (a "Warning" box).
    virtual void ShowMapProblem(const std::wstring& text) = 0;
};

void SetMapHost(IMapHost* host);
IMapHost* MapHost();
// Registers the map view's run-time class ("CGraphView") for the content frame.
void RegisterMapView();
