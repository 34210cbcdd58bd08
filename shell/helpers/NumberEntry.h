// The numbers people type into the dialogs. Every entry is read through
// ReadTypedNumber (platform/base/Format.h): a text whose number no double
// holds ("1e999", "inf", "NaN") is refused where it is typed, never stored.
#pragma once

#include "platform/base/Format.h"

#include <string>

// The text begins with a number no value can be: one that overflows, an infinity or NaN.
inline bool IsNonFiniteEntry(const std::wstring& text)
{
    return ReadTypedNumber(text).kind == TypedNumber::kNotFinite;
}

// A number past what a double holds ("1e999", "-1e999", "inf"): too big, where
// "nan" is not a number at all.
inline bool IsTooBigEntry(const std::wstring& text)
{
    if (!IsNonFiniteEntry(text))
        return false;
    const size_t first = text.find_first_not_of(L" \t+-");
    return first == std::wstring::npos || (text[first] != L'n' && text[first] != L'N');
}

// A number a dialog filled from a stored value, with the text it showed. The
// shown format rounds (0.0502 shows "0.050"): while the field keeps that text,
// OK takes the stored value exactly, so confirming a dialog never wears a value down.
struct ShownNumber {
    double stored = 0;
    std::wstring text;
    bool Untouched(const std::wstring& typed) const { return typed == text; }
};

// The message for a number no value can be, in the dialogs whose own texts have none.
inline constexpr unsigned IDS_NUMBER_NOT_FINITE = 8250;
