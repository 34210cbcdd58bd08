// Where the pixels of a text land when it is drawn in a font: its advance, the
// font's line height and the box of the inked pixels, found by drawing the text
// on a scratch surface, so what is checked is what the screen would show.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <string>
#include <vector>

struct TextInk {
    int advance = 0;     // pen advance of the widest line
    int lineHeight = 0;  // the font's cell height
    int lines = 0;       // lines drawn
    bool inked = false;  // false for a text of blanks
    RECT ink{};          // inked pixels, relative to the text's top-left drawing origin
};

// One line (no breaks) as TextOut draws it from its top-left corner.
TextInk MeasureLineInk(HFONT font, const std::wstring& line);

// A text as DrawText lays it out left-aligned from (0, 0) with `format` in a box `width` pixels wide
// (DT_WORDBREAK wraps into that width; without it lines break only at CR and LF).
TextInk MeasureTextInk(HFONT font, const std::wstring& text, int width, UINT format);
