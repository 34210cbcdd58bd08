#pragma once

// Radians <-> packed dd.mmss numbers (degrees, two digits of minutes, then
// seconds as further decimals). Mode 0: radians to dd.mmss; mode 1: dd.mmss
// to radians.
double ConvertDmsAngle(double value, int mode);
