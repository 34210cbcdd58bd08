#include "ScreenLanguage.h"

#include "platform/gdi/TextWrap.h"

#include <cwctype>

namespace {

bool IsLatinLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsLower(wchar_t c) { return c >= L'a' && c <= L'z'; }

// A word: letters (and the marks that join them) between blanks; it counts as English when it has
// two letters or more and a lower-case one, so "Type" and "Files(*.dat)" count, "GPS" and "m" do not.
bool IsEnglishWord(std::wstring_view word)
{
    // File names are the user's data: "PLProject.sog".
    if (const size_t dot = word.rfind(L'.'); dot != std::wstring_view::npos && dot + 1 < word.size() &&
                                             IsLatinLetter(word[dot + 1]) && word.find(L'*') == std::wstring_view::npos)
        return false;
    int letters = 0;
    bool lower = false;
    for (wchar_t c : word) {
        if (IsLatinLetter(c)) {
            ++letters;
            lower = lower || IsLower(c);
        }
    }
    // Formats of angles and times ("dd.mmss", "hh:mm") are written in letters but are not words.
    for (wchar_t c : word)
        if (IsLatinLetter(c) && c != L'd' && c != L'm' && c != L's' && c != L'h')
            return letters >= 2 && lower;
    return false;
}

bool Allowed(const ShownText& shown, LANGID language, UINT screen, const std::vector<PrescribedLiteral>& literals)
{
    for (const PrescribedLiteral& l : literals) {
        if (l.language != language || (l.screen != 0 && l.screen != screen) ||
            (l.control != 0 && l.control != shown.controlId))
            continue;
        if (l.text ? shown.text.find(l.text) != std::wstring::npos : l.control != 0)
            return true;
    }
    return false;
}

}  // namespace

bool HasChineseCharacter(const std::wstring& text)
{
    for (wchar_t c : text)
        if (IsWideScriptChar(c) || (c >= 0x3000 && c <= 0x303F))
            return true;
    return false;
}

bool HasLatinWords(const std::wstring& text)
{
    // Paths are the device's and the user's names: "\\Application Data\\PLProject".
    if (HasChineseCharacter(text) || text.find(L'\\') != std::wstring::npos)
        return false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::iswspace(text[i]))
            ++i;
        size_t end = i;
        while (end < text.size() && !std::iswspace(text[end]))
            ++end;
        if (end > i && IsEnglishWord(std::wstring_view(text).substr(i, end - i)))
            return true;
        i = end;
    }
    return false;
}

std::vector<std::string> CheckLanguage(const std::vector<ShownText>& texts, LANGID language, UINT screen,
                                       const std::vector<PrescribedLiteral>& literals)
{
    std::vector<std::string> out;
    for (const ShownText& t : texts) {
        const bool foreign = language == LANG_ID_ENGLISH ? HasChineseCharacter(t.text) : HasLatinWords(t.text);
        if (foreign && !Allowed(t, language, screen, literals))
            out.push_back("control " + std::to_string(t.controlId) + " shows \"" + Utf8(t.text) + "\" in the " +
                          (language == LANG_ID_ENGLISH ? "English" : "Chinese") + " screen");
    }
    return out;
}
