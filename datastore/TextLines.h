// Cutting text files into lines the way every reader of the data store does:
// a line ends at the first LF, or, when the rest of the text holds no LF at
// all, at the first CR (files written on other systems end lines with CR only).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TextLineCutter {
public:
    explicit TextLineCutter(std::wstring_view text) : rest_(text) {}

    // The next line without its terminator; false when no terminator is left.
    bool Next(std::wstring_view& line);
    // What follows the last terminator (a last line without a line end).
    std::wstring_view Rest() const { return rest_; }

private:
    std::wstring_view rest_;
};

// The text before the first CR, then before the first LF.
std::wstring_view CutAtLineEnd(std::wstring_view line);

// Reads a whole multibyte (GBK) text file as wide text. Converting the whole
// file at once means a character is never split between two read chunks. A file
// larger than maxBytes is refused (false, with ERROR_NOT_ENOUGH_MEMORY).
bool ReadTextFile(std::wstring_view devicePath, std::wstring& text, uint64_t maxBytes = UINT64_MAX);
