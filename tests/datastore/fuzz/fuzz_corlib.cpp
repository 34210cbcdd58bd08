// The coordinate library reader and every import layout on arbitrary bytes.
#include "datastore/CorLib.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\CorLib.dat", data, size);
    CCorLib lib(L"", L"\\");
    lib.Load();
    for (int format = 0; format <= 10; ++format) {
        CCorLib import(L"\\", L"\\");
        import.nImportFormat = format;
        import.nImportSeparator = format % 2;
        import.nImportAngleFormat = format % 6;
        import.ImportTextFile(L"\\CorLib.dat", 2);
        for (const auto& p : import.m_AllPoints) CorLibPointToTarget(p);
    }
    CCorLib load(L"\\", L"\\");
    load.Load();
    return 0;
}
