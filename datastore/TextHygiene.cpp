/*
 * Refusing and blanking share one test, IsBreaking, so they agree on what breaks a field; blanking
 * goes character for character and keeps the length: "A,B" becomes "A B".
 */
#include "datastore/TextHygiene.h"

namespace {
bool IsBreaking(wchar_t c, std::wstring_view extra) {
    return c == L',' || c == L'\r' || c == L'\n' || extra.find(c) != std::wstring_view::npos;
}
}  // namespace

bool HasFieldBreakingChars(std::wstring_view text, std::wstring_view extra) {
    for (wchar_t c : text)
        if (IsBreaking(c, extra)) return true;
    return false;
}

std::wstring CleanFieldText(std::wstring_view text, std::wstring_view extra) {
    std::wstring out(text);
    for (wchar_t& c : out)
        if (IsBreaking(c, extra)) c = L' ';
    return out;
}
