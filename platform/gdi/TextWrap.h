// Word wrapping of one line of text into a width (DT_WORDBREAK): Latin text
// breaks after blanks, Chinese text between any two characters except before a
// closing or after an opening punctuation mark; a word wider than the line keeps
// a line of its own. Blanks at a break are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

struct TextSpan {
    size_t begin = 0, end = 0;  // [begin, end) of the line
};

// `advance` gives a character's width in pixels. An empty line gives one empty span.
std::vector<TextSpan> WrapLine(std::wstring_view line, long long width, const std::function<int(wchar_t)>& advance);

// Characters after which (or before which) a line may break in Chinese text.
bool IsWideScriptChar(wchar_t c);
