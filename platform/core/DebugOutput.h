// Debug output: kept in a ring that tests can read, and echoed to standard error
// when the environment variable PELAGOR_DEBUG_OUTPUT is set.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

void OutputDebugStringW(LPCWSTR text);

namespace DebugOutputLog {
// The most recent texts, oldest first (the ring keeps the last 1000).
std::vector<std::wstring> Lines();
void Clear();
}
