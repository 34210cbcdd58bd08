// Settings files come from cards and other programs: any bytes must load, and
// every lookup must stay inside the text and agree with itself.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "shell/settings/ParamFile.h"
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzMemoryBound bound(size);
    CParamFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    file.LoadBytes(bytes);
    // Keys taken from the input itself reach its own lines as well as missing ones.
    const std::wstring keys[] = {L"A", L"RecordPar.strName", L"", L"[", L"]", std::wstring(bytes.begin(), bytes.begin() + std::min<size_t>(size, 8))};
    for (const std::wstring& key : keys) {
        std::wstring text;
        int32_t n = 0;
        double d = 0;
        const bool hasText = file.ReadString(key, text);
        if (hasText != file.Lookup(key).has_value()) std::abort();
        if (file.ReadInt(key, n) && !hasText) std::abort();
        if (file.ReadDouble(key, d) && !hasText) std::abort();
        if (text.find_first_of(L"\r\n") != std::wstring::npos) std::abort();
    }
    return 0;
}
