// What the record dialogs need of the program around them (the main frame):
// the parameter set, the open data file with its epoch buffer, the static
// observation file, the property lists, automatic collection, the map and the
// coordinate library.
#pragma once

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "datastore/PropertyTemplate.h"
#include "datastore/StaticDataFile.h"
#include "platform/base/WinTypes.h"
#include "receiver/SolutionRecord.h"
#include "shell/settings/ParameterSet.h"

#include <string>
#include <vector>

class CGraph;

class IRecordHost {
public:
    virtual ~IRecordHost() = default;
    virtual ParameterSet& Parameters() = 0;
    virtual bool SaveParameters() = 0;
    virtual CDataFileStore& DataFile() = 0;
    virtual CStaticDataFile& StaticFile() = 0;
    // The map display the stored elements draw through (may be null).
    virtual CGraph* MapDisplay() = 0;
    // The offered property texts and the file that keeps them.
    virtual PropertyTemplate& OptionList() = 0;
    virtual std::wstring OptionListPath() = 0;
    // The project's extended-property templates and the values given last.
    virtual PropertyTemplateList& ExtTemplates() = 0;
    virtual std::vector<std::wstring>& LastExtValues() = 0;
    // The open record dialog's window (0 when none): it gets every fix, and the
    // hardware keys wait while it is open.
    virtual void SetRecordDialog(HWND dialog) = 0;
    // Automatic collection of the current line or surface, from the vertex just stored.
    virtual void StartAutoRecording(const SolutionRecord& lastStored) = 0;
    virtual bool AutoRecording() = 0;
    // UM_VIEWREFRESH for the current element to the map view.
    virtual void RefreshMapRecords() = 0;
    virtual bool AppendToCoordinateLibrary(const CorLibPoint& point) = 0;
    // Why the last append to the library failed, naming it ("" when unknown).
    virtual std::wstring CoordinateLibraryError() { return {}; }
    // The element to update, chosen by the user; false when cancelled.
    virtual bool ChooseElementToUpdate(int32_t& id) = 0;
    // Asks for the antenna height before a new element (the parameter set keeps it).
    virtual void ConfirmAntennaHeight() = 0;
    // The solution the last OK stored.
    virtual SolutionRecord& SolutionToStore() = 0;
    // A record of `feature` was just stored: the monitoring server hears of it
    // when the settings say so.
    virtual void RecordStored(const CFeature& feature) = 0;
};
