/*
 * Measures the texts of a built screen against the room its controls give them, and returns each
 * problem as a sentence, so an empty list means none was found. InspectLayout checks the window
 * itself and then lets Walk go down the tree of child windows; Walk checks each child's place,
 * hands it to Inspector for its text, and compares siblings for overlap. All of them append to one
 * vector passed by reference. CollectShownTexts goes down the same tree separately and gathers
 * texts without judging them.
 */
#include "ScreenInspector.h"

#include "TextInk.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Static.h"
#include "platform/ui/UiDefs.h"

#include <algorithm>
#include <cwctype>
#include <sstream>

namespace {

// The buffer starts zeroed, so a failed call gives an empty name, which matches none of the
// classes compared against here.
std::wstring ClassOf(HWND h)
{
    wchar_t name[64] = {};
    ::GetClassNameW(h, name, 64);
    return name;
}

RECT WindowRect(CWnd& w)
{
    RECT r{};
    w.GetWindowRect(&r);
    return r;
}

// A client rectangle starts at (0, 0), so it is moved by the screen position of that origin before
// it can be compared with window rectangles.
RECT ClientOnScreen(CWnd& w)
{
    RECT r{};
    w.GetClientRect(&r);
    POINT o{0, 0};
    ::ClientToScreen(w.GetSafeHwnd(), &o);
    return OffsetRectBy(r, o.x, o.y);
}

// Shared edges count as inside, so a control may fill its parent exactly.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Box(const RECT& r)
{
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return s.str();
}

// Whether the ink of a text drawn from `origin` stays in `box` (both in the control's client coordinates).
bool InkInside(const TextInk& t, POINT origin, const RECT& box)
{
    // A text that marks no pixels cannot be cut, however small its box.
    if (!t.inked)
        return true;
    return Inside(OffsetRectBy(t.ink, origin.x, origin.y), box);
}

std::string Cut(const TextInk& t, POINT origin, const RECT& box)
{
    const RECT ink = OffsetRectBy(t.ink, origin.x, origin.y);
    std::ostringstream s;
    s << "its text needs " << Box(ink) << " but has " << Box(box);
    return s.str();
}

class Inspector {
public:
    explicit Inspector(std::vector<std::string>& out) : out_(out) {}

    // Chooses the check by window class, with names compared exactly. A class not listed here gets
    // no text check, though Walk still tests its place and overlap.
    void Control(CWnd& c)
    {
        const std::wstring kind = ClassOf(c.GetSafeHwnd());
        if (kind == L"STATIC")
            Static(c);
        else if (kind == L"BUTTON")
            Button(c);
        else if (kind == L"EDIT")
            Edit(c);
        else if (kind == L"COMBOBOX")
            Combo(c);
        else if (kind == L"LISTBOX")
            ListBox(c);
        else if (kind == L"SysListView32")
            ListView(c);
    }

private:
    void Fault(CWnd& c, const std::string& what) { out_.push_back(DescribeControl(c) + ": " + what); }

    static RECT Client(CWnd& c)
    {
        RECT r{};
        c.GetClientRect(&r);
        return r;
    }

    // One line drawn with DT_SINGLELINE | DT_VCENTER and the alignment `align` in `box`.
    void SingleLine(CWnd& c, const std::wstring& text, const RECT& box, UINT align, const RECT& allowed)
    {
        if (text.empty())
            return;
        const TextInk t = MeasureLineInk(c.GetFont(), text);
        // `box` decides where the text starts and `allowed` where its ink may fall. A centred text
        // 120 wide in a box 100 wide starts at -10 and is cut on both sides.
        int x = box.left;
        if (align & DT_CENTER)
            x = box.left + (RectWidth(box) - t.advance) / 2;
        else if (align & DT_RIGHT)
            x = box.right - t.advance;
        // Centres by line height. A line taller than the box gets an origin above it, so ink can
        // be lost at the top as well as the bottom.
        const POINT origin{x, box.top + (RectHeight(box) - t.lineHeight) / 2};
        if (!InkInside(t, origin, allowed))
            Fault(c, "\"" + Utf8(text) + "\" is cut: " + Cut(t, origin, allowed));
    }

    void Static(CWnd& c)
    {
        const DWORD style = c.GetStyle();
        const DWORD type = style & SS_TYPEMASK;
        // The other static types, such as bitmaps and etched lines, don't lay out their caption
        // this way, so there is nothing to measure.
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP)
            return;
        const std::wstring text = c.GetWindowText();
        if (text.empty())
            return;
        const RECT r = Client(c);
        const UINT align = type == SS_CENTER ? DT_CENTER : (type == SS_RIGHT ? DT_RIGHT : DT_LEFT);
        // With this style the text is one line centred vertically and doesn't wrap, so it is
        // measured differently from the top-aligned text below.
        if (style & SS_CENTERIMAGE) {
            SingleLine(c, text, r, align, r);
            return;
        }
        const UINT wrap = type == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK;
        // Wrapping happens at the control's width, so a text that is too long usually shows up as
        // extra lines falling out of the bottom. The message therefore adds the line count when
        // there is more than one.
        const TextInk t = MeasureTextInk(c.GetFont(), text, RectWidth(r), wrap);
        int x = 0;
        if (align == DT_CENTER)
            x = (RectWidth(r) - t.advance) / 2;
        else if (align == DT_RIGHT)
            x = RectWidth(r) - t.advance;
        if (!InkInside(t, POINT{x, 0}, r))
            Fault(c, "\"" + Utf8(text) + "\" is cut: " + Cut(t, POINT{x, 0}, r) +
                         (t.lines > 1 ? " (" + std::to_string(t.lines) + " lines)" : ""));
    }

    void Button(CWnd& c)
    {
        auto* b = dynamic_cast<CButton*>(&c);
        const UINT type = b ? b->GetButtonStyle() : (c.GetStyle() & BS_TYPEMASK);
        const std::wstring text = c.GetWindowText();
        const RECT r = Client(c);
        switch (type) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            // Inside the 3-D edge (and the default button's frame).
            const int edge = type == BS_DEFPUSHBUTTON ? 3 : 2;
            // The label is centred in the whole button but its ink must stay off the edge: a
            // default button 60 wide leaves 54.
            SingleLine(c, text, r, DT_CENTER, InflatedRect(r, -edge, -edge));
            break;
        }
        case BS_GROUPBOX: {
            if (text.empty())
                break;
            const TextInk t = MeasureLineInk(c.GetFont(), text);
            // The label is drawn 8 pixels in and must leave the frame's far corner visible.
            const RECT allowed{r.left + 8, r.top, r.right - 4, r.bottom};
            if (!InkInside(t, POINT{r.left + 8, r.top}, allowed))
                Fault(c, "\"" + Utf8(text) + "\" is cut: " + Cut(t, POINT{r.left + 8, r.top}, allowed));
            break;
        }
        // An owner-drawn button is painted by other code, so its caption says nothing certain
        // about what is shown.
        case BS_OWNERDRAW:
            break;
        default: {
            // Check boxes and radio buttons: the mark, a gap, then the label.
            const RECT label{r.left + 17, r.top, r.right, r.bottom};
            SingleLine(c, text, label, DT_LEFT, label);
            break;
        }
        }
    }

    // Fields a person cannot scroll: read-only and disabled ones show their whole text or lose it.
    void Edit(CWnd& c)
    {
        const DWORD style = c.GetStyle();
        if (style & ES_MULTILINE)
            return;
        if (!(style & ES_READONLY) && c.IsWindowEnabled())
            return;
        const RECT r = Client(c);
        // With a border and a client width of 100, `inner` runs from 2 to 98, the text starts at
        // 5, and ink may reach from 3 to 97.
        const RECT inner = (style & WS_BORDER) ? InflatedRect(r, -2, -2) : r;
        const RECT text{inner.left + 3, inner.top, inner.right - 3, inner.bottom};
        SingleLine(c, c.GetWindowText(), text, DT_LEFT, InflatedRect(inner, -1, -1));
    }

    void Combo(CWnd& c)
    {
        auto* combo = dynamic_cast<CComboBox*>(&c);
        if (!combo)
            return;
        const RECT r = Client(c);
        // The field between the border and the arrow button; the drop list is as wide as the box.
        const RECT field{r.left + 4, r.top + 2, r.right - 2 - 16, r.bottom - 2};
        // Two pixels of border and 16 of arrow come off the right: in a box 100 wide the field
        // runs from 4 to 82.
        SingleLine(c, c.GetWindowText(), field, DT_LEFT, field);
        // The open list: a frame, then each item 2 pixels in, left of the scroll bar when one is needed.
        const int scroll = combo->GetCount() > combo->VisibleItems() ? kScrollBarWidth : 0;
        // Only the width is being tested, so the height is simply made large enough not to matter.
        const RECT room{1, 0, combo->DroppedWidth() - 1 - scroll, 1000};
        for (int i = 0; i < combo->GetCount(); ++i) {
            const std::wstring item = combo->GetLBText(i);
            const TextInk t = MeasureLineInk(c.GetFont(), item);
            if (!InkInside(t, POINT{3, 0}, room))
                Fault(c, "list item \"" + Utf8(item) + "\" is wider than the open list");
        }
    }

    void ListBox(CWnd& c)
    {
        auto* list = dynamic_cast<CListBox*>(&c);
        if (!list)
            return;
        const DWORD style = c.GetStyle();
        RECT inner = Client(c);
        if (style & WS_BORDER)
            inner = InflatedRect(inner, -2, -2);
        const int visible = RectWidth(inner) - ((style & WS_VSCROLL) ? kScrollBarWidth : 0);
        // A list that scrolls sideways offers its whole horizontal extent, but only if that extent
        // exceeds what is visible; otherwise each line must fit the visible width.
        const bool across = (style & WS_HSCROLL) && list->GetHorizontalExtent() > visible;
        const int room = across ? list->GetHorizontalExtent() : visible;
        for (int i = 0; i < list->GetCount(); ++i) {
            const std::wstring item = list->GetText(i);
            const TextInk t = MeasureLineInk(c.GetFont(), item);
            // Two pixels are kept free at the right: with 100 of room, ink may end at 98.
            if (t.inked && t.ink.right + 2 > room)
                Fault(c, "line \"" + Utf8(item) + "\" is wider than the list and cannot be scrolled across");
        }
    }

    void ListView(CWnd& c)
    {
        auto* list = dynamic_cast<CListCtrl*>(&c);
        if (!list)
            return;
        for (int i = 0; i < list->GetColumnCount(); ++i) {
            const std::wstring heading = list->GetColumnHeading(i);
            const TextInk t = MeasureLineInk(c.GetFont(), heading);
            // Eight pixels are kept for the heading's margins, so a column 60 wide takes ink up to
            // 52.
            if (t.inked && t.ink.right + 8 > list->GetColumnWidth(i))
                Fault(c, "column title \"" + Utf8(heading) + "\" is wider than its column");
        }
        int columns = 0;
        for (int i = 0; i < list->GetColumnCount(); ++i)
            columns += list->GetColumnWidth(i);
        const RECT r = Client(c);
        // Room for the vertical scroll bar is set aside even when the rows would fit, since rows
        // may be added later. The 4 is two pixels of border on each side.
        const int inner = RectWidth(r) - ((c.GetStyle() & WS_BORDER) ? 4 : 0) - kScrollBarWidth;
        if (columns > inner && !list->HasHScrollBar())
            Fault(c, "columns are wider than the list and cannot be scrolled across");
        // A person must see the titles, a row and the bar that scrolls across.
        const int needed = list->HeaderHeight() + list->RowHeight() + (list->HasHScrollBar() ? kScrollBarWidth : 0) +
                           ((c.GetStyle() & WS_BORDER) ? 4 : 0);
        if (RectHeight(r) < needed)
            Fault(c, "is too low to show a row and its scroll bar");
    }

    std::vector<std::string>& out_;
};

// Group boxes and etched lines are meant to surround or touch other controls, so Walk leaves them
// out of the overlap test.
bool IsFrameLike(CWnd& c)
{
    const std::wstring kind = ClassOf(c.GetSafeHwnd());
    if (kind == L"BUTTON")
        return (c.GetStyle() & BS_TYPEMASK) == BS_GROUPBOX;
    if (kind == L"STATIC") {
        const DWORD type = c.GetStyle() & SS_TYPEMASK;
        return type == SS_ETCHEDHORZ;
    }
    return false;
}

void Walk(CWnd& parent, const RECT& screen, std::vector<std::string>& out)
{
    const RECT client = ClientOnScreen(parent);
    std::vector<CWnd*> shown;
    Inspector inspector(out);
    for (HWND h : GetChildWindows(parent.GetSafeHwnd())) {
        CWnd* c = CWnd::FromHandle(h);
        // Only direct children pass. Deeper windows are reached by the recursion, where they are
        // measured against their own parent and not visited twice.
        if (!c || ::GetParent(h) != parent.GetSafeHwnd())
            continue;
        const RECT r = WindowRect(*c);
        // A control without area shows nothing; skipping it here also skips everything inside it.
        if (RectWidth(r) <= 0 || RectHeight(r) <= 0)
            continue;
        if (!Inside(r, client))
            out.push_back(DescribeControl(*c) + " at " + Box(r) + " leaves its window's client area " + Box(client));
        else if (!Inside(r, screen))
            out.push_back(DescribeControl(*c) + " at " + Box(r) + " leaves the screen");
        inspector.Control(*c);
        // Hidden controls have had their place and text checked above, but they stay out of the
        // overlap test, because alternatives may share one spot. This reads the control's own
        // style bit, not the state of its parents.
        if (c->GetStyle() & WS_VISIBLE)
            shown.push_back(c);
        Walk(*c, screen, out);
    }
    // Starting `j` after `i` compares each pair of siblings once and none with itself.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (IsFrameLike(*shown[i]) || IsFrameLike(*shown[j]))
                continue;
            const RECT a = WindowRect(*shown[i]), b = WindowRect(*shown[j]);
            const RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                            std::min(a.bottom, b.bottom)};
            // The comparison is strict, so neighbours that only touch pass: a right edge at 100
            // and a left edge at 100 leave a strip of width 0.
            if (both.left < both.right && both.top < both.bottom)
                out.push_back(DescribeControl(*shown[i]) + " and " + DescribeControl(*shown[j]) + " lie over each other at " +
                              Box(both));
        }
}

// Collects a control's texts before those of its children and doesn't look at visibility, so
// hidden controls are included. Repeats are kept: a combo box's current text can appear once as
// its window text and again as an item.
void CollectFrom(CWnd& w, std::vector<ShownText>& out)
{
    for (HWND h : GetChildWindows(w.GetSafeHwnd())) {
        CWnd* c = CWnd::FromHandle(h);
        if (!c || ::GetParent(h) != w.GetSafeHwnd())
            continue;
        const int id = c->GetDlgCtrlID();
        const std::wstring kind = ClassOf(h);
        const DWORD style = c->GetStyle();
        // Windows of their own classes draw what they show; their names are for the program only.
        const bool standard = kind == L"STATIC" || kind == L"BUTTON" || kind == L"EDIT" || kind == L"COMBOBOX";
        const bool picture = kind == L"STATIC" && (style & SS_TYPEMASK) == SS_BITMAP;
        const bool password = kind == L"EDIT" && (style & ES_PASSWORD);
        // List boxes and list views are not counted as standard, so their window text is left out;
        // their lines are added by the casts below.
        if (standard && !picture && !password) {
            const std::wstring text = c->GetWindowText();
            if (!text.empty())
                out.push_back({id, text});
        }
        if (auto* combo = dynamic_cast<CComboBox*>(c))
            for (int i = 0; i < combo->GetCount(); ++i)
                out.push_back({id, combo->GetLBText(i)});
        if (auto* list = dynamic_cast<CListBox*>(c))
            for (int i = 0; i < list->GetCount(); ++i)
                out.push_back({id, list->GetText(i)});
        if (auto* view = dynamic_cast<CListCtrl*>(c)) {
            for (int i = 0; i < view->GetColumnCount(); ++i)
                out.push_back({id, view->GetColumnHeading(i)});
            // A list without columns still has its items' own text in column 0, hence at least one
            // pass.
            for (int row = 0; row < view->GetItemCount(); ++row)
                for (int col = 0; col < std::max(1, view->GetColumnCount()); ++col)
                    out.push_back({id, view->GetItemText(row, col)});
        }
        CollectFrom(*c, out);
    }
}

}  // namespace

std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

std::string DescribeControl(CWnd& control)
{
    std::string text = Utf8(control.GetWindowText());
    if (text.size() > 40)
        text = text.substr(0, 40) + "...";
    // Gives, for example, control 7 (BUTTON "OK"), or control 7 (BUTTON) when there is no text.
    return "control " + std::to_string(control.GetDlgCtrlID()) + " (" + Utf8(ClassOf(control.GetSafeHwnd())) +
           (text.empty() ? "" : " \"" + text + "\"") + ")";
}

std::vector<std::string> InspectLayout(CWnd& screen, const RECT& area)
{
    std::vector<std::string> out;
    const RECT r = WindowRect(screen);
    // `area` limits only the window itself. The controls inside it are held to the fixed 480 x 640
    // screen passed to Walk.
    if (!Inside(r, area))
        out.push_back("the window at " + Box(r) + " leaves " + Box(area));
    Walk(screen, RECT{0, 0, 480, 640}, out);
    return out;
}

std::vector<ShownText> CollectShownTexts(CWnd& screen)
{
    std::vector<ShownText> out;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared;
    // testing for any bit would take a merely bordered window for one with a title. The title is
    // reported under id 0.
    if (((screen.GetStyle() & WS_CAPTION) == WS_CAPTION) && !screen.GetWindowText().empty())
        out.push_back({0, screen.GetWindowText()});
    CollectFrom(screen, out);
    return out;
}
