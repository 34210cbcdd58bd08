// The program's parameter set read from arbitrary bytes as its "PublicPar" file:
// the first save keeps what was read (the set read back from it is the set read
// from the input) and every row the reader did not take, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "shell/settings/ParameterKeys.h"
#include "shell/settings/ParameterSet.h"
#include "tests/FuzzBounds.h"
#include "tests/FuzzDevice.h"
#include "tests/RoundTripCheck.h"

namespace {
// The keys with the ranges the set `p` read them in (the recording interval's
// follows the recording mode read).
std::vector<roundtrip::Key> WrittenKeys(ParameterSet& p) {
    std::vector<roundtrip::Key> keys;
    ForEachParameter(p, [&keys](const wchar_t* key, auto& member, ParameterUse, ParameterRange range) {
        using T = std::decay_t<decltype(member)>;
        keys.push_back({key,
                        std::is_same_v<T, int32_t>  ? roundtrip::Kind::Int
                        : std::is_same_v<T, double> ? roundtrip::Kind::Double
                                                    : roundtrip::Kind::Text,
                        range ? std::optional<ValueRange>(RangeOf(*range)) : std::nullopt});
    });
    return keys;
}
// The set as the file holds it: numbers at their written precision.
std::vector<std::wstring> AsWritten(ParameterSet& p) {
    std::vector<std::wstring> values;
    ForEachParameter(p, [&values](const wchar_t*, auto& member, ParameterUse, ParameterRange) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<T, int32_t>) values.push_back(FormatW(L"%d", member));
        else if constexpr (std::is_same_v<T, double>) values.push_back(FormatW(L"%.10f", member));
        else values.push_back(member);
    });
    return values;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    WriteFuzzInput(L"\\Config\\PublicPar", data, size);
    ParameterSet read;
    if (!LoadParameters(read, L"\\Config")) return 0;
    if (!SaveParameters(read, L"\\Config")) return 0;
    const std::vector<roundtrip::Key> keys = WrittenKeys(read);
    std::string saved;
    if (!ReadWholeFile(L"\\Config\\PublicPar", saved)) std::abort();
    std::string why;
    if (!roundtrip::SettingsKept(std::string_view(reinterpret_cast<const char*>(data), size), saved, keys, &why,
                                 false)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    ParameterSet again;
    if (!LoadParameters(again, L"\\Config") || AsWritten(again) != AsWritten(read)) std::abort();
    return 0;
}
