/*
 * Holds the one shared calibration host pointer, null until set.
 */
#include "tools/calib/CalibHost.h"

namespace {
ICalibHost* g_host = nullptr;
}

void SetCalibHost(ICalibHost* host) { g_host = host; }
ICalibHost* CalibHost() { return g_host; }
