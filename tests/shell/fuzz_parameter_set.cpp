// The program's parameter set read from arbitrary bytes as its "PublicPar" file: every
// value the set holds comes through, and what is written back reads back the same
// after one round (numbers keep their written precision, texts their blanks).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/settings/ParameterSet.h"
#include "tests/FuzzDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\Config\\PublicPar", data, size);
    ParameterSet read;
    if (!LoadParameters(read, L"\\Config")) return 0;
    if (!SaveParameters(read, L"\\Config")) return 0;
    ParameterSet once;
    if (!LoadParameters(once, L"\\Config") || !SaveParameters(once, L"\\Config")) std::abort();
    ParameterSet twice;
    if (!LoadParameters(twice, L"\\Config") || !(twice == once)) std::abort();
    return 0;
}
