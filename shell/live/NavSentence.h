// The position sentence the TCP position server sends for each fix:
// "$NAV,north,east,height,used,residual,status,date,time*hh" CR LF.
#pragma once

#include "receiver/SolutionRecord.h"

#include <string>

// The sentence as the bytes that go on the wire (code page 936): the
// checksum is the exclusive-or of those bytes between '$' and '*'.
std::string BuildNavSentence(const SolutionRecord& record);
