// What the data-file screens need of the program around them (the main frame):
// the open project, the data-file services and the project-place setting.
#pragma once

#include "datastore/Project.h"
#include "platform/base/WinTypes.h"

#include <string>

class IDataScreenHost {
public:
    virtual ~IDataScreenHost() = default;
    virtual CProject& Project() = 0;
    virtual bool NewDataFile(const std::wstring& name) = 0;
    virtual bool OpenDataFile(const std::wstring& name) = 0;
    // Elements of the open data file.
    virtual int FeatureCount() = 0;
    // Where new projects go: "\Application Data" or "\Storage Card" (saved with the parameter set).
    virtual std::wstring& ProjectPlace() = 0;
    // The data-file page tells the frame its window, so the frame can refresh it.
    virtual void SetDataFilePage(HWND page) = 0;
};

void SetDataScreenHost(IDataScreenHost* host);
IDataScreenHost* DataScreenHost();

// Makes the data-file page (view 21) and the manager page (view 26) creatable by class name.
void RegisterDataScreens();

// The frame's UM_VIEWREFRESH; lParam 4 refreshes the data-file page.
inline constexpr UINT kViewRefreshMessage = 0x729;
