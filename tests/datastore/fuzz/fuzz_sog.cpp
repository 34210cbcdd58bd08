// The record file reader on arbitrary bytes; whatever it reads must write back
// and read again to the same features.
#include <cstdlib>

#include "datastore/DataFileStore.h"
#include "tests/datastore/fuzz/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\f.sog", data, size);
    RecordPar settings;
    settings.nRecordForm = 1;
    settings.nSmoothTimes = 3;
    CDataFileStore store(&settings);
    if (!store.Load(L"\\f.sog", nullptr)) std::abort();
    store.SetFilePath(L"\\g.sog");
    if (!store.Save()) std::abort();
    CDataFileStore again(&settings);
    if (!again.Load(L"\\g.sog", nullptr) || again.GetFeatureCount() != store.GetFeatureCount()) std::abort();
    return 0;
}
