// The coordinate library's display filter file on arbitrary bytes: whatever the flags
// read, the shown points are exactly those that pass; the filter written back
// reads back the same, and every row the reader did not take is in it byte for byte.
#include <cstdlib>

#include "datastore/CorLib.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    static const std::string kLibrary =
        "S,1,2,3,,0,0,\r\nC,1,2,3,,0,1,\r\nI,1,2,3,,0,2,\r\nK,1,2,3,,0,3,\r\nT,1,2,3,,0,4,\r\nX,1,2,3,,0,9,\r\n";
    WriteFuzzInput(L"\\CorLib.dat", reinterpret_cast<const uint8_t*>(kLibrary.data()), kLibrary.size());
    // The filter file lies beside the Config folder, named by appending to it.
    WriteFuzzInput(L"\\ConfigCorLibFilter", data, size);
    CCorLib lib(L"\\", L"\\Config");
    if (!lib.Load() || lib.m_AllPoints.size() != 6) std::abort();
    lib.ApplyDisplayFilter();
    size_t passing = 0;
    for (const CorLibPoint& p : lib.m_AllPoints) passing += lib.PassesDisplayFilter(p) ? 1 : 0;
    if (lib.m_ShownPoints.size() != passing) std::abort();
    for (const CorLibPoint& p : lib.m_ShownPoints)
        if (!lib.PassesDisplayFilter(p)) std::abort();
    if (!lib.SaveDisplayFilter()) return 0;
    std::string saved;
    if (!ReadWholeFile(L"\\ConfigCorLibFilter", saved)) std::abort();
    using roundtrip::Kind;
    static const std::vector<roundtrip::Key> keys = {
        {L"DisplayFilterPar.bSurvey", Kind::Int}, {L"DisplayFilterPar.bControl", Kind::Int},
        {L"DisplayFilterPar.bInput", Kind::Int}, {L"DisplayFilterPar.bCalculate", Kind::Int},
        {L"DisplayFilterPar.bStakeout", Kind::Int}};
    if (!roundtrip::SettingsKept(std::string_view(reinterpret_cast<const char*>(data), size), saved, keys, nullptr))
        std::abort();
    CCorLib again(L"\\", L"\\Config");
    if (again.bSurvey != lib.bSurvey || again.bControl != lib.bControl || again.bInput != lib.bInput ||
        again.bCalculate != lib.bCalculate || again.bStakeout != lib.bStakeout)
        std::abort();
    return 0;
}
