// The record file reader on arbitrary bytes. A rewrite ends a torn last line,
// which may then read as a record, and a record's rewrite drops text after its
// last comma; after those two normalising steps, reading and rewriting must
// give back the same bytes.
#include <cstdlib>

#include "datastore/DataFileStore.h"
#include "tests/FuzzDevice.h"

namespace {
std::string RoundTrip(const std::wstring& from, const std::wstring& to, const RecordPar& settings) {
    CDataFileStore store(&settings);
    if (!store.Load(from, nullptr)) std::abort();
    store.SetFilePath(to);
    if (!store.Save()) std::abort();
    std::string bytes;
    if (!ReadWholeFile(to, bytes)) std::abort();
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzInput(L"\\f.sog", data, size);
    RecordPar settings;
    settings.nRecordForm = 1;
    settings.nSmoothTimes = 3;
    RoundTrip(L"\\f.sog", L"\\g.sog", settings);
    std::string twice = RoundTrip(L"\\g.sog", L"\\h.sog", settings);
    std::string thrice = RoundTrip(L"\\h.sog", L"\\i.sog", settings);
    if (twice != thrice) std::abort();
    return 0;
}
