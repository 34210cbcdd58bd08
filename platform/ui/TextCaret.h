// The caret and selection of a line of typed text, shared by edit boxes and
// the editable part of combo boxes: what the arrow, Home, End, Backspace and
// Delete keys and a typed character do, where a tap puts the caret, what a
// drag and a double tap select, and how the line is drawn.
#pragma once

#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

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
    // The caret to `at`, the other end of the selection staying where it is (a drag).
    void Extend(int at, int length);
    // The word at the gap `at`: the run of characters other than blanks it
    // touches (or of blanks, between words), as a double tap selects it.
    void SelectWord(const std::wstring& text, int at);
    // Everything, the caret at the end.
    void SelectAll(int length);
};

// A selection dragged with the stylus: from the press in the text the window
// holds the stylus, and each move extends the selection, until it is lifted.
class TextDrag {
public:
    void Begin(CWnd& wnd);
    // Whether a drag goes on (false once the window no longer holds the stylus).
    bool Going(CWnd& wnd);
    void End(CWnd& wnd);

private:
    bool active_ = false;
};

// Draws a line of typed text beginning at `x0` in the row `row` (clipped by
// the caller): its selection highlighted and the caret shown when `focused`,
// the caret `caretInset` pixels shorter than the row at each end.
void DrawTypedLine(DC& dc, const std::wstring& shown, const RECT& row, int x0, const TextCaret& caret, bool focused,
                   COLORREF textColor, int caretInset = 0);

// The gap between characters of `shown` nearest to `x` pixels from its start.
int GapNearest(DC& dc, const std::wstring& shown, int x);
