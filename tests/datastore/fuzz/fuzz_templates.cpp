// Attribute templates and option lists on arbitrary bytes.
#include "datastore/PropertyTemplate.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\t.pm", data, size);
    PropertyTemplateList list;
    list.Load(L"\\t.pm");
    list.Save(L"\\u.pm");
    PropertyTemplate options;
    options.ImportOptions(L"\\t.pm");
    return 0;
}
