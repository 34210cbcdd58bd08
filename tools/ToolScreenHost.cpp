/*
 * Holds the one shared tool screen host, null until set.
 */
#include "tools/ToolScreenHost.h"

namespace {
IToolScreenHost* g_host = nullptr;
}

void SetToolScreenHost(IToolScreenHost* host) { g_host = host; }
IToolScreenHost* ToolScreenHost() { return g_host; }
