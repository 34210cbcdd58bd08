// What the tool screens need of the program around them (the main frame): the
// open project, the north/east display order, the main window's place.
#pragma once

#include "datastore/Project.h"

class IToolScreenHost {
public:
    virtual ~IToolScreenHost() = default;
    virtual CProject& Project() = 0;
    // 1: east before north in every point list.
    virtual int NEDisplayType() = 0;
    // Calculator pages put the main window back in place before they draw.
    virtual void PinMainWindow() = 0;
};

void SetToolScreenHost(IToolScreenHost* host);
IToolScreenHost* ToolScreenHost();
