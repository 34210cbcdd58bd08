/*
 * Builds the pens on the first call, so the dark shadow keeps the system colour of that moment.
 */
#include "shell/controls/ControlPens.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/SysColors.h"

const ControlPens& SharedControlPens()
{
    static const ControlPens pens{CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)),
                                  CreatePen(PS_SOLID, 1, RGB(255, 255, 255)), CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
    return pens;
}
