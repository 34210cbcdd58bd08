/*
 * Holds one pointer to the live source, null until SetLiveSource is called and not owned here, so
 * callers of LiveSource must expect null; also registers the three status page classes by name.
 */
#include "receiver/pages/LiveSource.h"

#include "platform/ui/RuntimeClass.h"
#include "receiver/pages/StatePlane.h"
#include "receiver/pages/StateSatPages.h"

namespace {
ILiveSource* g_source = nullptr;
}

void SetLiveSource(ILiveSource* source) { g_source = source; }
ILiveSource* LiveSource() { return g_source; }

void RegisterLiveStatusPages()
{
    static const CRuntimeClass plane = MakeRuntimeClass<CStatePlane>(L"CStatePlane");
    static const CRuntimeClass table = MakeRuntimeClass<CStateSatInfo>(L"CStateSatInfo");
    static const CRuntimeClass sky = MakeRuntimeClass<CStateSatGraph>(L"CStateSatGraph");
    RegisterRuntimeClass(plane);
    RegisterRuntimeClass(table);
    RegisterRuntimeClass(sky);
}
