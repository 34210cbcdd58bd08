// The project file reader on arbitrary bytes.
#include "datastore/Project.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\p.plp", data, size);
    CProject project;
    project.LoadInfo(L"\\p.plp");
    return 0;
}
