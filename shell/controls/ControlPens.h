// The three one-pixel pens the custom buttons share, made once and kept until exit.
#pragma once

#include "platform/gdi/GdiTypes.h"

struct ControlPens {
    HPEN darkShadow;  // the system 3-D dark shadow colour
    HPEN white;
    HPEN black;
};
const ControlPens& SharedControlPens();
