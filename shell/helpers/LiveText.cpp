/*
 * Forwards to the string table lookup with the English fallback.
 */
#include "shell/helpers/LiveText.h"

#include "platform/base/Resources.h"

std::wstring LiveString(uint32_t id, const wchar_t* english)
{
    return LoadStringOr(id, english);
}
