#include "receiver/screens/CorrectionHost.h"

#include "platform/ui/RuntimeClass.h"
#include "receiver/screens/StateComm.h"
#include "receiver/screens/StateRealTimeDif.h"
#include "receiver/screens/StateTimeAbout.h"

namespace {
ICorrectionHost* g_host = nullptr;
std::wstring (*g_deviceId)() = nullptr;
}  // namespace

void SetCorrectionHost(ICorrectionHost* host) { g_host = host; }
ICorrectionHost* CorrectionHost() { return g_host; }

void SetDeviceIdSource(std::wstring (*source)()) { g_deviceId = source; }
bool DeviceIdentifierKnown() { return g_deviceId != nullptr; }
std::wstring DeviceIdentifier() { return g_deviceId ? g_deviceId() : std::wstring(); }

std::wstring DeviceIdPart(const std::wstring& identifier)
{
    const size_t first = identifier.find(L'-');
    if (first == std::wstring::npos)
        return {};
    const size_t second = identifier.find(L'-', first + 1);
    return identifier.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
}

void RegisterCorrectionPages()
{
    static const CRuntimeClass info = MakeRuntimeClass<CStateReceiveIns>(L"CStateReceiveIns");
    static const CRuntimeClass realtime = MakeRuntimeClass<CStateRealTimeDif>(L"CStateRealTimeDif");
    static const CRuntimeClass terminal = MakeRuntimeClass<CStateComm>(L"CStateComm");
    static const CRuntimeClass time = MakeRuntimeClass<CStateUTCTime>(L"CStateUTCTime");
    static const CRuntimeClass about = MakeRuntimeClass<CStateAbout>(L"CStateAbout");
    for (const CRuntimeClass* c : {&info, &realtime, &terminal, &time, &about})
        RegisterRuntimeClass(*c);
}
