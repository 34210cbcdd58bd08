// Text read from outside files: code page and UTF-8 decoding, number parsing,
// and the wide formatter fed with decoded text as a %s argument.
#include "platform/base/Format.h"
#include "platform/base/Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include "tests/FuzzBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMemoryBound bound(size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = MbToWide(bytes);
    // Decoding then encoding keeps every valid character; only bad bytes change.
    if (MbToWide(WideToMb(wide)) != wide)
        __builtin_trap();
    std::wstring strict;
    Utf8ToWideStrict(bytes, strict);
    const std::wstring lenient = Utf8ToWide(bytes);
    if (Utf8ToWide(WideToUtf8(lenient)) != lenient)
        __builtin_trap();
    ParseDouble(wide);
    ParseInt64(wide);
    const wchar_t* end = nullptr;
    WcsToD(wide.c_str(), &end);
    if (end < wide.c_str() || end > wide.c_str() + wide.size())
        __builtin_trap();
    if (wide.find(L'\0') == std::wstring::npos && FormatW(L"[%s]", wide.c_str()) != L"[" + wide + L"]")
        __builtin_trap();
    return 0;
}
