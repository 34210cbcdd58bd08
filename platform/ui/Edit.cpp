/*
 * Keeps the text, selection and scroll position of an edit box and draws them. Keys and ReplaceSel
 * edit copies of the text and caret and pass the result to Store, which applies the length limit,
 * commits the text and notifies the parent; WM_SETTEXT commits by its own path. Input handlers
 * mostly just move the caret and invalidate, and the next paint turns a pending m_followCaret into
 * a new first line for multi-line boxes. Taps are mapped back to text with the same margins,
 * alignment and line splitting that painting uses, so the two must change together.
 */
#include "platform/ui/Edit.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Input.h"
#include "platform/ui/TextCaret.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

// Blank pixels on each side of the text; painting, scrolling and hit testing all count on the same
// value.
constexpr int kMargin = 3;

// Offsets into the whole text, with the line break left out of the length.
struct Line {
    size_t start, length;
};

// The loop runs one step past the last character so that the end of the text closes the last line.
// An empty text therefore gives one empty line, and callers may rely on at least one entry.
// "ab\r\ncd" gives {0, 2} and {4, 2}; a bare \n also ends a line.
std::vector<Line> SplitLines(const std::wstring& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L'\n') {
            size_t end = i;
            if (end > start && text[end - 1] == L'\r')
                --end;
            lines.push_back({start, end - start});
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"EDIT", L"", style, rect, parent, id);
}

// The masked text has the same length as the real one, so caret offsets are valid in both.
std::wstring CEdit::Shown() const
{
    if (GetStyle() & ES_PASSWORD)
        return std::wstring(m_text.size(), m_passwordChar);
    return m_text;
}

// Commits an edit. A text over the limit is refused whole, not cut: with a limit of 5, inserting 3
// characters into 4 leaves the 4. Callers edit copies, so a refusal leaves text and caret as they
// were. A limit of 0 means none.
void CEdit::Store(std::wstring text, int caret)
{
    if (m_limit > 0 && static_cast<int>(text.size()) > m_limit)
        return;
    // Default is called directly because sending WM_SETTEXT would reach OnMessage, which puts the
    // caret back to the start. The caret is placed afterwards, against the new length, and the
    // parent is told last so that its handler finds both up to date.
    Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_caret.Place(caret, static_cast<int>(m_text.size()));
    m_followCaret = true;
    Invalidate();
    NotifyParentCommand(EN_CHANGE);
}

// The inset of 2 matches the one OnPaint applies inside the border; hit testing depends on that.
RECT CEdit::TextArea() const
{
    RECT r{};
    GetClientRect(&r);
    if (GetStyle() & WS_BORDER)
        r = InflatedRect(r, -2, -2);
    return r;
}

// Measures in a memory DC, so it also works outside painting; the font must be selected first
// because the height depends on it.
int CEdit::LineHeightPixels() const
{
    HDC dc = CreateCompatibleDC(0);
    DcFromHandle(dc)->SelectObject(GetFont());
    const int lineH = LineHeight(*DcFromHandle(dc));
    DeleteDC(dc);
    return lineH;
}

// At least 1, so a box lower than one line still has a usable page. A height of 50 with lines of
// 16 gives 3.
int CEdit::VisibleLines() const { return std::max(1, RectHeight(TextArea()) / LineHeightPixels()); }

bool CEdit::HasVScrollBar() const
{
    const DWORD style = GetStyle();
    return (style & ES_MULTILINE) && (style & WS_VSCROLL) && GetLineCount() > VisibleLines();
}

void CEdit::LineScroll(int lines, int)
{
    // With 10 lines and 4 visible the first line stays within 0 to 6.
    m_firstLine = std::clamp(m_firstLine + lines, 0, std::max(0, GetLineCount() - VisibleLines()));
    // Left set, the flag would make the next paint pull the view back to the caret.
    m_followCaret = false;
    Invalidate();
}

// Takes over WM_SETTEXT alone. Unlike an edit through Store, it ignores the length limit and
// returns caret and scrolling to the start. A null text counts as empty.
bool CEdit::OnMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_SETTEXT)
        return false;
    // Setting the text is a change like typing (the parent hears EN_CHANGE).
    std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_caret.Place(0, 0);
    m_scrollX = m_firstLine = 0;
    m_followCaret = true;
    Invalidate();
    NotifyParentCommand(EN_CHANGE);
    result = TRUE;
    return true;
}

void CEdit::SetSel(int start, int end, BOOL)
{
    const int n = static_cast<int>(m_text.size());
    if (start < 0) {
        m_caret.Place(n, n);  // -1 deselects, caret to the end
    } else {
        m_caret.selStart = std::clamp(start, 0, n);
        // A negative end stands for the end of the text, so SetSel(0, -1) selects everything.
        m_caret.selEnd = end < 0 ? n : std::clamp(end, 0, n);
    }
    m_followCaret = true;
    Invalidate();
}

void CEdit::GetSel(int& start, int& end) const
{
    start = m_caret.Low();
    end = m_caret.High();
}

// Does not look at ES_READONLY: the program may change a box the user cannot. The length limit
// still applies, through Store.
void CEdit::ReplaceSel(const std::wstring& text, BOOL)
{
    TextCaret caret = m_caret;
    std::wstring next = m_text;
    caret.Insert(next, text);
    Store(std::move(next), caret.selEnd);
}

void CEdit::LimitText(int chars) { m_limit = std::max(chars, 0); }

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

int CEdit::GetLineCount() const { return static_cast<int>(SplitLines(m_text).size()); }

// A zero character drops the password style, so the text is shown as it is.
void CEdit::SetPasswordChar(wchar_t c)
{
    m_passwordChar = c;
    if (c)
        ModifyStyle(0, ES_PASSWORD);
    else
        ModifyStyle(ES_PASSWORD, 0);
}

// Scroll positions are settled here, where the font and the box size are at hand, so painting can
// change m_firstLine and m_scrollX. A multi-line box follows the caret just when m_followCaret
// asks for it; a single-line box does so at every paint.
void CEdit::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    const DWORD style = GetStyle();
    // A disabled box takes the read-only colours, and the parent is asked with the message for
    // static controls.
    const bool readOnly = (style & ES_READONLY) || !IsWindowEnabled();
    const ControlColors colors = readOnly
        ? AskControlColors(*this, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT)
        : AskControlColors(*this, dc, WM_CTLCOLOREDIT, COLOR_WINDOW, COLOR_WINDOWTEXT);
    dc.FillRect(&r, colors.brush);
    RECT inner = r;
    if (style & WS_BORDER) {
        DrawFieldBorder(dc, r);
        inner = InflatedRect(r, -2, -2);
    }
    const int lineH = LineHeight(dc);
    const bool focused = ::GetFocus() == m_hWnd;
    const COLORREF textColor = IsWindowEnabled() ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    const std::wstring shown = Shown();
    RECT clip = InflatedRect(inner, -1, -1);
    dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
    if (style & ES_MULTILINE) {
        const auto lines = SplitLines(shown);
        const int visible = std::max(1, RectHeight(inner) / lineH);
        const int total = static_cast<int>(lines.size());
        int caretLine = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (static_cast<size_t>(m_caret.selEnd) >= lines[i].start)
                caretLine = static_cast<int>(i);
        if (m_followCaret) {
            if (caretLine < m_firstLine)
                m_firstLine = caretLine;
            if (caretLine >= m_firstLine + visible)
                m_firstLine = caretLine - visible + 1;
            m_followCaret = false;
        }
        // The text may have become shorter since the last paint, so the position is limited again
        // even when the caret is not followed.
        m_firstLine = std::clamp(m_firstLine, 0, std::max(0, total - visible));
        RECT textRect = inner;
        if ((style & WS_VSCROLL) && total > visible) {
            textRect.right -= kScrollBarWidth;
            // The bar reaches the inner edge, outside the text's clip, so it is drawn with the
            // clip lifted. The clip is then narrowed to keep long lines off the bar.
            dc.SaveDC();
            dc.SelectClipRgn(0);
            DrawVScrollBar(dc, RECT{textRect.right, inner.top, inner.right, inner.bottom}, m_firstLine, total, visible);
            dc.RestoreDC(-1);
            dc.IntersectClipRect(clip.left, clip.top, textRect.right, clip.bottom);
        }
        // One line more than fits is drawn, for the part of a line showing at the bottom.
        for (int i = m_firstLine; i < total && i < m_firstLine + visible + 1; ++i) {
            const int y = inner.top + (i - m_firstLine) * lineH;
            const std::wstring text = shown.substr(lines[i].start, lines[i].length);
            DrawText(dc, text, RECT{inner.left + kMargin, y, textRect.right, y + lineH}, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX,
                     textColor);
            if (focused && i == caretLine) {
                const int x = inner.left + kMargin + TextWidth(dc, shown.substr(lines[i].start, m_caret.selEnd - lines[i].start));
                RECT caret{x, y, x + 1, y + lineH};
                dc.FillSolidRect(&caret, textColor);
            }
        }
        return;
    }
    // Single line: keep the caret inside the box.
    const int width = RectWidth(inner) - 2 * kMargin;
    const int caretX = TextWidth(dc, shown.substr(0, m_caret.selEnd));
    // With a width of 100 and the caret at 130, the text shifts by 30; the next test brings back a
    // caret lying left of the view.
    if (caretX - m_scrollX > width)
        m_scrollX = caretX - width;
    if (caretX < m_scrollX)
        m_scrollX = caretX;
    const int y = inner.top + (RectHeight(inner) - lineH) / 2;
    DrawTypedLine(dc, shown, RECT{inner.left, y, inner.right, y + lineH}, LineLeft(dc, inner), m_caret, focused,
                  textColor);
}

int CEdit::LineLeft(DC& dc, const RECT& inner) const
{
    const DWORD style = GetStyle();
    const int left = inner.left + kMargin;
    if ((style & ES_AUTOHSCROLL) || !(style & (ES_CENTER | ES_RIGHT)))
        return left - m_scrollX;
    // A centred or right-aligned box that does not scroll places its text in its width.
    const int room = RectWidth(inner) - 2 * kMargin - TextWidth(dc, Shown());
    return (style & ES_CENTER) ? left + room / 2 : left + room;
}

// Measures the shown text, so that in a password box the widths are those of the mask characters.
int CEdit::GapAt(POINT pt)
{
    CClientDC cdc(this);
    DC& dc = *cdc;
    dc.SelectObject(GetFont());
    return GapNearest(dc, Shown(), pt.x - LineLeft(dc, TextArea()));
}

RECT CEdit::VBarRect() const
{
    const RECT area = TextArea();
    return RECT{area.right - kScrollBarWidth, area.top, area.right, area.bottom};
}

void CEdit::OnLButtonDown(UINT, POINT pt)
{
    SetFocus();
    if (GetStyle() & ES_MULTILINE) {
        const RECT area = TextArea();
        if (HasVScrollBar() && pt.x >= area.right - kScrollBarWidth) {
            // When no thumb drag begins, the press counts as a tap on the bar and moves the view
            // at once.
            if (!m_thumb.Begin(*this, VBarRect(), true, pt, m_firstLine, GetLineCount(), VisibleLines()))
                m_firstLine = ScrollBarTap(VBarRect(), pt.y, m_firstLine, GetLineCount(), VisibleLines());
            m_followCaret = false;
            Invalidate();
            return;
        }
        // The caret goes to the end of the tapped line; the view stays where it is.
        const auto lines = SplitLines(m_text);
        const int lineH = LineHeightPixels();
        const int line = std::clamp(m_firstLine + (pt.y - area.top) / lineH, 0, static_cast<int>(lines.size()) - 1);
        const Line& tapped = lines[static_cast<size_t>(line)];
        m_caret.Place(static_cast<int>(tapped.start + tapped.length), static_cast<int>(m_text.size()));
        Invalidate();
        return;
    }
    // The caret goes to the gap nearest the tap; a drag from there selects.
    m_caret.Place(GapAt(pt), static_cast<int>(m_text.size()));
    m_drag.Begin(*this);
    m_followCaret = true;
    Invalidate();
}

void CEdit::OnMouseMove(UINT, POINT pt)
{
    // A thumb drag has precedence; while it is followed, the selection must not change.
    if (m_thumb.Follow(*this, pt, m_firstLine)) {
        Invalidate();
        return;
    }
    if (!m_drag.Going(*this))
        return;
    m_caret.Extend(GapAt(pt), static_cast<int>(m_text.size()));
    m_followCaret = true;
    Invalidate();
}

void CEdit::OnLButtonUp(UINT, POINT)
{
    if (!m_thumb.End(*this))
        m_drag.End(*this);
}

void CEdit::OnLButtonDblClk(UINT flags, POINT pt)
{
    // A multi-line box takes the second tap as a tap (a quick second tap on its scroll bar moves it again).
    if (GetStyle() & ES_MULTILINE) {
        OnLButtonDown(flags, pt);
        return;
    }
    SetFocus();
    // A hidden text has no words to tell apart: the whole of it.
    if (GetStyle() & ES_PASSWORD)
        m_caret.SelectAll(static_cast<int>(m_text.size()));
    else
        m_caret.SelectWord(m_text, GapAt(pt));
    m_followCaret = true;
    Invalidate();
}

void CEdit::OnKeyDown(UINT vk, UINT, UINT)
{
    if (vk == 'A' && ControlKeyDown() && !(GetStyle() & ES_MULTILINE)) {
        m_caret.SelectAll(static_cast<int>(m_text.size()));
        m_followCaret = true;
        Invalidate();
        return;
    }
    if (vk == VK_DELETE) {
        if (GetStyle() & ES_READONLY)
            return;
        TextCaret caret = m_caret;
        std::wstring text = m_text;
        // When Erase reports no change, Store is skipped and the parent gets no EN_CHANGE.
        if (caret.Erase(text, true))
            Store(std::move(text), caret.selEnd);
        return;
    }
    if (!m_caret.Move(vk, static_cast<int>(m_text.size())))
        return;
    m_followCaret = true;
    Invalidate();
}

void CEdit::OnChar(UINT ch, UINT, UINT)
{
    const DWORD style = GetStyle();
    if (style & ES_READONLY)
        return;
    TextCaret caret = m_caret;
    std::wstring text = m_text;
    if (ch == VK_BACK) {
        if (caret.Erase(text, false))
            Store(std::move(text), caret.selEnd);
        return;
    }
    std::wstring insert;
    if (ch == L'\r' || ch == L'\n') {
        if (!(style & ES_MULTILINE))
            return;
        // Enter is stored as a pair, which SplitLines treats as one break.
        insert = L"\r\n";
    } else if (ch < 0x20) {
        return;  // Tab and Escape type nothing here
    } else {
        wchar_t c = static_cast<wchar_t>(ch);
        // The filter covers typed characters; ReplaceSel and WM_SETTEXT bypass it.
        if ((style & ES_NUMBER) && !(c >= L'0' && c <= L'9'))
            return;  // digits only
        if (style & ES_UPPERCASE)
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        insert.assign(1, c);
    }
    caret.Insert(text, insert);
    Store(std::move(text), caret.selEnd);
}

void CEdit::OnSetFocus(CWnd*)
{
    // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
    Invalidate();
    NotifyParentCommand(EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd*)
{
    Invalidate();
    NotifyParentCommand(EN_KILLFOCUS);
}
