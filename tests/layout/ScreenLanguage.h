// One language per screen: an English screen shows no Chinese character, a
// Chinese screen shows no English words, except the literals a screen must show
// as they are (listed by the test with the reason for each).
#pragma once

#include "ScreenInspector.h"

#include "platform/base/Resources.h"

#include <string>
#include <vector>

bool HasChineseCharacter(const std::wstring& text);
// Words of Latin letters with a lower-case letter among them ("Save", "Data Files(*.dat)"), in a text
// without any Chinese character; abbreviations, units, numbers and formats ("GPS", "PDOP", "COM1",
// "m", "dd.mmss") are not words in this sense.
bool HasLatinWords(const std::wstring& text);

// A text a screen shows in the other language's script, and why it must read so.
struct PrescribedLiteral {
    LANGID language;      // the screen language it is allowed in
    UINT screen;          // template id of the dialog or page; 0 for any screen
    int control;          // control id; 0 for any control
    const wchar_t* text;  // a text the shown text holds; null for every text of that control
    const char* why;
};

// The "screen" of the string table's own texts, for literals found there.
inline constexpr UINT kStringTable = 0xFFFF;

// Findings for the texts of one screen shown in `language`.
std::vector<std::string> CheckLanguage(const std::vector<ShownText>& texts, LANGID language, UINT screen,
                                       const std::vector<PrescribedLiteral>& literals);
