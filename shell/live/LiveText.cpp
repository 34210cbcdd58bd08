/*
 * Looks up a resource text; a missing or empty one yields `english`.
 */
#include "shell/live/LiveText.h"

#include "platform/base/Resources.h"

std::wstring LiveString(uint32_t id, const wchar_t* english)
{
    std::wstring text;
    if (LoadStringW(id, text) && !text.empty())
        return text;
    return english;
}
