/*
 * Holds the one host pointer through which the data-file screens reach the frame, and registers
 * their two page classes so they can be created by name.
 */
#include "datascreens/DataScreenHost.h"

#include "datascreens/DataFileNew.h"
#include "platform/ui/RuntimeClass.h"

namespace {
IDataScreenHost* g_host = nullptr;
}

void SetDataScreenHost(IDataScreenHost* host) { g_host = host; }
IDataScreenHost* DataScreenHost() { return g_host; }

void RegisterDataScreens()
{
    static const CRuntimeClass page = MakeRuntimeClass<CDataFileNew>(L"CDataFileNew");
    static const CRuntimeClass manage = MakeRuntimeClass<CDataFileManage>(L"CDataFileManage");
    RegisterRuntimeClass(page);
    RegisterRuntimeClass(manage);
}
