// Reads a screen that is shown (a dialog, a page or a message box, with every
// control the program made for it) the way a person looks at it and lists what
// a person could not read: a control that leaves its window or the screen, a
// text cut by its control in the font it is drawn in, a list whose columns or
// lines are wider than it and cannot be scrolled across, controls lying over
// one another.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

// `area` (screen coordinates) is where the screen itself must lie.
std::vector<std::string> InspectLayout(CWnd& screen, const RECT& area);

// Every text the screen shows a person: caption, labels, buttons, fields, list items and column titles.
struct ShownText {
    int controlId = 0;  // 0 for the screen's own caption
    std::wstring text;
};
std::vector<ShownText> CollectShownTexts(CWnd& screen);

// How a control is named in a finding: id, kind and the start of its text.
std::string DescribeControl(CWnd& control);
std::string Utf8(const std::wstring& text);
