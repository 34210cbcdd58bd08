// A fix's status text ("Dif 3D", "固定解"), kept as UTF-8: the few characters
// such a text has then fit inside the string itself. Every vertex of a data
// file carries one, and a wide string of more than three characters is an
// allocation of its own, which for a file of a million vertices is a million
// allocations and some fifty megabytes.
#pragma once

#include "platform/base/Text.h"

#include <ostream>
#include <string>
#include <string_view>

class StatusText {
public:
    StatusText() = default;
    explicit StatusText(std::wstring_view text) : utf8_(WideToUtf8(text)) {}
    StatusText& operator=(std::wstring_view text)
    {
        utf8_ = WideToUtf8(text);
        return *this;
    }
    StatusText& operator=(const wchar_t* text) { return *this = std::wstring_view(text); }

    std::wstring Wide() const { return Utf8ToWide(utf8_); }
    operator std::wstring() const { return Wide(); }
    bool empty() const { return utf8_.empty(); }

    bool operator==(const StatusText&) const = default;
    friend bool operator==(const StatusText& a, std::wstring_view b) { return a.Wide() == b; }
    friend void PrintTo(const StatusText& s, std::ostream* os) { *os << '"' << s.utf8_ << '"'; }

private:
    std::string utf8_;
};
