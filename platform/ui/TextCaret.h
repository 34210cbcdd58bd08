// The caret and selection of a line of typed text, shared by edit boxes and
// the editable part of combo boxes: what the arrow, Home, End, Backspace and
// Delete keys and a typed character do, and where a tap puts the caret.
#pragma once

#include "platform/gdi/DC.h"

#include <string>

struct TextCaret {
    int selStart = 0, selEnd = 0;  // the caret is selEnd

    int Low() const { return selStart < selEnd ? selStart : selEnd; }
    int High() const { return selStart < selEnd ? selEnd : selStart; }
    void Place(int at, int length);
    // Left, Right, Home, End move the caret (a selection collapses); false for other keys.
    bool Move(UINT vk, int length);
    // Backspace (forward false) or Delete on `text`: false when nothing is erased.
    bool Erase(std::wstring& text, bool forward);
    // Replaces the selection with `insert`, the caret after it.
    void Insert(std::wstring& text, const std::wstring& insert);
};

// The gap between characters of `shown` nearest to `x` pixels from its start.
int GapNearest(DC& dc, const std::wstring& shown, int x);
