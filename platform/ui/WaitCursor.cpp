#include "platform/ui/WaitCursor.h"

#include <atomic>

namespace {
std::atomic<int> g_active{0};
}

CWaitCursor::CWaitCursor() { ++g_active; }
CWaitCursor::~CWaitCursor() { --g_active; }
int CWaitCursor::Active() { return g_active.load(); }
