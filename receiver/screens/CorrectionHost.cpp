/*
 * Holds the one pointer through which the correction screens reach the main frame, and registers
 * their page classes. The pointer is not owned and is null until SetCorrectionHost is called, so
 * callers test it before use.
 */
#include "receiver/screens/CorrectionHost.h"

#include "platform/ui/RuntimeClass.h"
#include "receiver/screens/StateComm.h"
#include "receiver/screens/StateRealTimeDif.h"
#include "receiver/screens/StateTimeAbout.h"

namespace {
ICorrectionHost* g_host = nullptr;
}  // namespace

void SetCorrectionHost(ICorrectionHost* host) { g_host = host; }
ICorrectionHost* CorrectionHost() { return g_host; }

void RegisterCorrectionPages()
{
    // Static, so the class records stay valid after this function has returned.
    static const CRuntimeClass info = MakeRuntimeClass<CStateReceiveIns>(L"CStateReceiveIns");
    static const CRuntimeClass realtime = MakeRuntimeClass<CStateRealTimeDif>(L"CStateRealTimeDif");
    static const CRuntimeClass terminal = MakeRuntimeClass<CStateComm>(L"CStateComm");
    static const CRuntimeClass time = MakeRuntimeClass<CStateUTCTime>(L"CStateUTCTime");
    static const CRuntimeClass about = MakeRuntimeClass<CStateAbout>(L"CStateAbout");
    for (const CRuntimeClass* c : {&info, &realtime, &terminal, &time, &about})
        RegisterRuntimeClass(*c);
}
