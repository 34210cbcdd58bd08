// What the record browser needs of the program: the open data file, its local
// coordinates, the project's operation log, the settings it shows by, the
// property options, the extended-property editor and the coordinate library.
#pragma once

#include "datastore/CorLibFollow.h"
#include "datastore/DataFileStore.h"
#include "datastore/PropertyTemplate.h"
#include "shell/settings/ParameterSet.h"

#include <string>
#include <vector>

class CWnd;

class IRecordBrowseHost {
public:
    virtual ~IRecordBrowseHost() = default;
    virtual CDataFileStore& Store() = 0;
    // Grid north, east and ground height of every vertex in the current coordinate system.
    virtual void RecomputeRecordCoords() = 0;
    virtual bool WriteLog(const std::wstring& text) = 0;
    virtual const RecordPar& Recording() = 0;
    virtual int NEDisplayType() = 0;
    // The options the property box offers.
    virtual const PropertyTemplate& PropertyOptions() = 0;
    // Edits the extended-property values; false when cancelled or not available.
    virtual bool EditExtProperties(CWnd* parent, std::vector<std::wstring>& values) = 0;
    // The coordinate library's copies of renamed or deleted points follow them; false
    // (with the reason) when the library could not be rewritten.
    virtual bool FollowInCoordinateLibrary(const std::vector<StoredPointChange>& changes, std::wstring& error) = 0;
    // Reads the open data file again (after a rewrite that could not be made),
    // so that what is shown is what the file holds.
    virtual void ReadDataFileAgain() = 0;
};
