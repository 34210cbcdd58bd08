// The options page (view 51): nine buttons, each opening one configuration
// dialog, and what the page needs of the main frame to apply them.
#pragma once

#include "geodesy/CoordSysParams.h"
#include "platform/ui/View.h"
#include "shell/settings/ParameterSet.h"

class IConfigHost {
public:
    virtual ~IConfigHost() = default;
    virtual ParameterSet& Parameters() = 0;
    virtual bool SaveParameters() = 0;
    // Each runs its dialog and applies the change; true on OK.
    virtual bool ApplyGpsSettings() = 0;
    virtual bool ApplyUnitSettings() = 0;
    virtual void ApplyBackColor() = 0;
    virtual CoordSysParams CurrentCoordSys() const = 0;
    // Installs a system: the operation log, the project's and the program-wide files, the engine.
    virtual void ApplyCoordSys(const CoordSysParams& params) = 0;
    // A main-frame command, as its menu item would give it.
    virtual void RunFrameCommand(UINT id) = 0;
    // The content views put the main window back at (0, 50), 480 x 538.
    virtual void PinMainWindow() = 0;
};

void SetConfigHost(IConfigHost* host);
IConfigHost* ConfigHost();

class CConfigOption : public CFormView {
public:
    static constexpr UINT kTemplate = 164;
    CConfigOption() : CFormView(kTemplate) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(DC* dc) override;
};

// Registers "CConfigOption" for the content frame.
void RegisterConfigViews();
