/*
 * Runs a combo box as two windows: the box, which draws the text and takes keys and typing, and a
 * popup ComboDropList, which exists while the list is open. The box owns the state of both (items,
 * m_sel, m_dropTop), and the list reads and changes it through its owner. ShowDropDown creates the
 * list and gives it the capture; a choice goes back through ChooseFromList, and CloseDrop takes
 * the window down. Text is stored by Default(WM_SETTEXT), while a WM_SETTEXT from outside passes
 * through OnMessage first.
 */
#include "platform/ui/ComboBox.h"

#include "platform/gdi/Display.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Input.h"

#include <algorithm>

namespace {
constexpr int kButtonWidth = 16;
constexpr int kMaxDropItems = 8;
} // namespace

RECT CComboBox::ButtonRect() const
{
    RECT r{};
    GetClientRect(&r);
    return RECT{r.right - 2 - kButtonWidth, r.top + 2, r.right - 2, r.bottom - 2};
}

RECT CComboBox::TextRect() const
{
    RECT r{};
    GetClientRect(&r);
    return RECT{r.left + 4, r.top + 2, ButtonRect().left, r.bottom - 2};
}

void CComboBox::SetEditText(const std::wstring& text, int caret)
{
    // Default skips OnMessage, which itself calls SetEditText; sending the message to the box here
    // would recurse without end. The caret is placed afterwards because its limit is the length of
    // the new text.
    Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_caret.Place(caret, static_cast<int>(m_text.size()));
    Invalidate();
}

// The open list: a top-level window over everything, holding the stylus until it closes.
class ComboDropList : public CWnd {
public:
    // The list keeps a reference to its box, and the box owns the list, so the reference holds for
    // as long as the list's window is open.
    explicit ComboDropList(CComboBox& owner) : owner_(owner) {}

protected:
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnPaint() override
    {
        CPaintDC paint(this);
        DC& dc = *paint;
        RECT r{};
        GetClientRect(&r);
        dc.SelectObject(owner_.GetFont());
        dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
        dc.FrameRect(&r, GetSysColorBrush(COLOR_WINDOWFRAME));
        const int h = owner_.ItemHeight();
        const bool scroll = owner_.GetCount() > owner_.VisibleItems();
        const int right = r.right - 1 - (scroll ? kScrollBarWidth : 0);
        for (int i = 0; i < owner_.VisibleItems(); ++i) {
            const int index = owner_.m_dropTop + i;
            if (index >= owner_.GetCount())
                break;
            // Rows start below the one-pixel frame. With rows 18 high, row 2 runs from y = 37 to
            // 55. The mouse handlers reverse this with (pt.y - 1) / ItemHeight(), so the two must
            // change together.
            RECT ir{1, 1 + i * h, right, 1 + (i + 1) * h};
            COLORREF tc = GetSysColor(COLOR_WINDOWTEXT);
            if (index == owner_.m_sel) {
                dc.FillSolidRect(&ir, GetSysColor(COLOR_HIGHLIGHT));
                tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            DrawText(dc, owner_.m_items.Text(index), RECT{ir.left + 2, ir.top, ir.right, ir.bottom},
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, tc);
        }
        if (scroll)
            DrawVScrollBar(dc, RECT{right, 1, r.right - 1, r.bottom - 1}, owner_.m_dropTop, owner_.GetCount(),
                           owner_.VisibleItems());
    }
    void OnLButtonDown(UINT, POINT pt) override
    {
        RECT r{};
        GetClientRect(&r);
        // The list holds the capture, so taps elsewhere on the screen arrive here too, with
        // coordinates outside the client area.
        if (!PtInRect(r, pt)) {
            owner_.CloseDrop(true);  // a tap outside closes the list unchanged
            return;
        }
        const bool scroll = owner_.GetCount() > owner_.VisibleItems();
        if (scroll && pt.x >= r.right - 1 - kScrollBarWidth) {
            const RECT bar{r.right - 1 - kScrollBarWidth, 1, r.right - 1, r.bottom - 1};
            // Begin refuses a tap that is not on the thumb; such a tap is on an arrow or the track
            // and scrolls at once.
            if (!thumb_.Begin(*this, bar, true, pt, owner_.m_dropTop, owner_.GetCount(), owner_.VisibleItems()))
                owner_.m_dropTop = ScrollBarTap(bar, pt.y, owner_.m_dropTop, owner_.GetCount(), owner_.VisibleItems());
            Invalidate();
            return;
        }
        // With m_dropTop 5, a tap at y = 40 gives 39 / 18 = 2 and so item 7. Nothing is chosen
        // until the stylus lifts.
        pressedItem_ = owner_.m_dropTop + (pt.y - 1) / owner_.ItemHeight();
    }
    void OnMouseMove(UINT, POINT pt) override
    {
        if (thumb_.Follow(*this, pt, owner_.m_dropTop))
            Invalidate();
    }
    void OnLButtonUp(UINT, POINT pt) override
    {
        if (thumb_.End(*this))
            return;  // the end of a drag of the thumb chooses nothing
        RECT r{};
        GetClientRect(&r);
        const int index = owner_.m_dropTop + (pt.y - 1) / owner_.ItemHeight();
        // The stylus must lift on the row it pressed. The lift of the tap that opened the list can
        // also land here through the capture; pressedItem_ is then still -1, so it chooses
        // nothing. The test against GetCount() covers the bottom frame line: with 3 items, y = 55
        // gives row 3, which does not exist.
        const bool chosen = PtInRect(r, pt) && index == pressedItem_ && index < owner_.GetCount();
        pressedItem_ = -1;
        if (chosen)
            owner_.ChooseFromList(index);  // closes this list: nothing of it is used after
    }

private:
    CComboBox& owner_;
    int pressedItem_ = -1;
    ThumbDrag thumb_;
};

// Defined here, where ComboDropList is complete; the header only declares it, and the unique_ptr
// members need the full type to delete it.
CComboBox::CComboBox() = default;
CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"COMBOBOX", L"", style, rect, parent, id);
}

// The low two bits of the style hold the kind of combo box, so they are compared as a number and
// not tested as separate flags.
bool CComboBox::Editable() const { return (GetStyle() & 0x3) == CBS_DROPDOWN || (GetStyle() & 0x3) == CBS_SIMPLE; }

// At least 1 even for an empty box, so that page arithmetic has no zero to deal with.
int CComboBox::VisibleItems() const { return std::clamp(GetCount(), 1, kMaxDropItems); }

int CComboBox::AddString(const std::wstring& text) { return InsertString(m_items.PlaceFor(text, GetStyle() & CBS_SORT), text); }

int CComboBox::InsertString(int index, const std::wstring& text)
{
    index = m_items.Insert(index, text);
    // An item put at or before the selected one pushes it down: with item 2 selected, an insert at
    // 2 makes it item 3. The index compared is the one m_items.Insert returned, which may differ
    // from the one asked for.
    if (m_sel >= index)
        ++m_sel;
    return index;
}

int CComboBox::DeleteString(int index)
{
    if (!m_items.Erase(index))
        return CB_ERR;
    // Deleting the selected item clears the selection. A drop-down list also loses its text, since
    // it may show nothing but an item; an editable field keeps what it holds.
    if (m_sel == index) {
        m_sel = -1;
        if (!Editable())
            Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    } else if (m_sel > index) {
        --m_sel;
    }
    Invalidate();
    return GetCount();
}

void CComboBox::ResetContent()
{
    m_items.Clear();
    m_sel = -1;
    m_dropTop = 0;
    Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    Invalidate();
}

int CComboBox::SetCurSel(int index)
{
    // Any index out of range clears the selection and returns CB_ERR, so a deliberate -1 gets that
    // result as well.
    if (index < 0 || index >= GetCount()) {
        m_sel = -1;
        Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        Invalidate();
        return CB_ERR;
    }
    m_sel = index;
    SetEditText(m_items.Text(index), static_cast<int>(m_items.Text(index).size()));
    return index;
}

int CComboBox::GetLBText(int index, std::wstring& text) const
{
    text = m_items.Text(index);
    return m_items.Valid(index) ? static_cast<int>(text.size()) : CB_ERR;
}

std::wstring CComboBox::GetLBText(int index) const
{
    std::wstring t;
    GetLBText(index, t);
    return t;
}

int CComboBox::GetLBTextLen(int index) const
{
    return m_items.Valid(index) ? static_cast<int>(m_items.Text(index).size()) : CB_ERR;
}

int CComboBox::FindString(int startAfter, const std::wstring& prefix) const
{
    const int found = m_items.FindPrefix(startAfter, prefix);
    return found < 0 ? CB_ERR : found;
}

int CComboBox::FindStringExact(int startAfter, const std::wstring& text) const
{
    const int found = m_items.FindExact(startAfter, text);
    return found < 0 ? CB_ERR : found;
}

int CComboBox::SetItemData(int index, uintptr_t data) { return m_items.SetData(index, data) ? 0 : CB_ERR; }

// A missing item yields CB_ERR cast to uintptr_t, which a caller can't tell from an item that
// stores that same value.
uintptr_t CComboBox::GetItemData(int index) const { return m_items.Data(index, static_cast<uintptr_t>(CB_ERR)); }

CWnd* CComboBox::DropList() const { return m_drop.get(); }

void CComboBox::SetDropTop(int top)
{
    // The last allowed top still fills the list: 20 items with 8 visible allow 0 to 12.
    m_dropTop = std::clamp(top, 0, std::max(0, GetCount() - VisibleItems()));
    if (m_drop)
        m_drop->Invalidate();
}

void CComboBox::ShowDropDown(BOOL show)
{
    if (!show) {
        CloseDrop(true);
        return;
    }
    // An empty box does not open and sends no CBN_DROPDOWN.
    if (m_drop || GetCount() == 0)
        return;
    // Sent before anything is measured, so items the parent adds or removes in answer count in the
    // height, width and position below.
    NotifyParentCommand(CBN_DROPDOWN);
    // Frees the list closed last time. CloseDrop therefore finds m_closedDrop empty and deletes no
    // object whose handler may still be running.
    m_closedDrop.reset();
    RECT wr{};
    GetWindowRect(&wr);
    const int h = VisibleItems() * ItemHeight() + 2;
    int top = wr.bottom;
    // The list goes above only when it does not fit below and does fit above; when neither side
    // has room it stays below.
    if (top + h > kScreenHeight && wr.top - h >= 0)
        top = wr.top - h;
    // A list wider than its box keeps to the screen, moving left when it must.
    const int width = DroppedWidth();
    const int left = std::clamp<int>(wr.left, 0, std::max(0, kScreenWidth - width));
    // Puts the selected item on the bottom row where possible: with item 10 of 20 selected and 8
    // visible, the top is 3 and rows 3 to 10 show. Near the start, or with no selection, the top
    // is 0.
    m_dropTop = std::clamp(m_sel - VisibleItems() + 1, 0, std::max(0, GetCount() - VisibleItems()));
    m_drop = std::make_unique<ComboDropList>(*this);
    m_drop->CreateEx(0, L"ComboLBox", L"", WS_POPUP | WS_VISIBLE, RECT{left, top, left + width, top + h}, nullptr, 0);
    m_drop->SetCapture();
    Invalidate();
}

int CComboBox::DroppedWidth() const
{
    RECT wr{};
    GetWindowRect(&wr);
    // A memory DC is enough to measure text, so the width can be asked for outside painting. It
    // needs the box's own font, or the widths would not match the drawn items.
    HDC dc = CreateCompatibleDC(0);
    DC* d = DcFromHandle(dc);
    d->SelectObject(GetFont());
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i)
        widest = std::max(widest, TextWidth(*d, m_items.Text(i)));
    DeleteDC(dc);
    // The frame, the item's margin and the scroll bar when not every item shows.
    const int needed = widest + 2 + 4 + (GetCount() > VisibleItems() ? kScrollBarWidth : 0);
    return std::min(std::max<int>(RectWidth(wr), needed), kScreenWidth);
}

void CComboBox::CloseDrop(bool notify)
{
    if (!m_drop)
        return;
    // Releases the capture only if the list still holds it; another window may have taken it
    // since.
    if (::GetCapture() == m_drop->GetSafeHwnd())
        ::ReleaseCapture();
    m_drop->DestroyWindow();
    // m_drop is empty before the parent hears of the close, so GetDroppedState() then answers
    // false and a nested CloseDrop returns at once. The object lives on because the call may come
    // from one of its own handlers.
    m_closedDrop = std::move(m_drop);
    Invalidate();
    if (notify)
        NotifyParentCommand(CBN_CLOSEUP);
}

void CComboBox::ChooseFromList(int index)
{
    // Compared before SetCurSel overwrites m_sel. After typing, m_sel is -1, so choosing any item
    // then counts as a change.
    const bool changed = index != m_sel;
    SetCurSel(index);
    NotifyParentCommand(CBN_SELENDOK);
    CloseDrop(true);
    if (changed)
        NotifyParentCommand(CBN_SELCHANGE);
}

void CComboBox::SelectByUser(int index)
{
    // Also absorbs the -1 that ListKeyTarget returns when there is nowhere to go.
    if (index < 0 || index >= GetCount() || index == m_sel)
        return;
    SetCurSel(index);
    // Scrolls by the least that shows the item: with top 0 and 8 visible, item 8 moves the top to
    // 1.
    if (m_drop) {
        // The open list keeps the chosen item in view.
        if (index < m_dropTop)
            m_dropTop = index;
        else if (index >= m_dropTop + VisibleItems())
            m_dropTop = index - VisibleItems() + 1;
        m_drop->Invalidate();
    }
    NotifyParentCommand(CBN_SELCHANGE);
}

bool CComboBox::OnMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_SETTEXT)
        return false;
    // A drop-down list shows only its items' texts.
    if (!Editable()) {
        const std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        const int found = FindStringExact(-1, text);
        // Text that matches no item is refused with CB_ERR, and both the selection and the shown
        // text stay as they were.
        if (found < 0) {
            result = CB_ERR;
            return true;
        }
        SetCurSel(found);
        result = TRUE;
        return true;
    }
    const std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    SetEditText(text, static_cast<int>(text.size()));
    result = TRUE;
    return true;
}

void CComboBox::OnPaint()
{
    CPaintDC paint(this);
    DC& dc = *paint;
    RECT r{};
    GetClientRect(&r);
    dc.SelectObject(GetFont());
    const bool enabled = IsWindowEnabled();
    const ControlColors colors = AskControlColors(*this, dc, WM_CTLCOLOREDIT, enabled ? COLOR_WINDOW : COLOR_BTNFACE,
                                                  COLOR_WINDOWTEXT);
    // The brush comes from AskControlColors, so the parent can choose the background.
    dc.FillRect(&r, colors.brush);
    DrawFieldBorder(dc, r);
    const RECT button = ButtonRect();
    dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(dc, button, m_drop != nullptr);
    DrawDownTriangle(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2 - 2, 4,
                     GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const RECT text = TextRect();
    const bool focused = ::GetFocus() == m_hWnd;
    COLORREF tc = enabled ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    if (focused && !Editable()) {
        RECT band{text.left - 2, text.top, text.right, text.bottom};
        dc.FillSolidRect(&band, GetSysColor(COLOR_HIGHLIGHT));
        tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (!Editable()) {
        DrawText(dc, m_text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, tc);
        return;
    }
    // The editable part keeps its caret in view, as an edit box does.
    const int width = RectWidth(text) - 1;
    const int caretX = TextWidth(dc, m_text.substr(0, static_cast<size_t>(m_caret.selEnd)));
    // Scrolls just far enough either way. With a width of 99 and the caret at 130, m_scrollX
    // becomes 31; when the caret then goes back to 20, it becomes 20. The pixel taken off the
    // width leaves room for the caret at the right end.
    if (caretX - m_scrollX > width)
        m_scrollX = caretX - width;
    if (caretX < m_scrollX)
        m_scrollX = caretX;
    // The scrolled text can reach past both ends of the field, so it is clipped to keep it off the
    // border and the button. RestoreDC lifts the clip again.
    dc.SaveDC();
    dc.IntersectClipRect(text.left, text.top, text.right, text.bottom);
    DrawTypedLine(dc, m_text, text, text.left - m_scrollX, m_caret, focused, tc, 2);
    dc.RestoreDC(-1);
}

int CComboBox::GapAt(POINT pt)
{
    CClientDC cdc(this);
    DC& dc = *cdc;
    dc.SelectObject(GetFont());
    // Undoes the offset OnPaint draws with, turning a client x into an x within the whole text.
    // The font must be the one used for painting.
    return GapNearest(dc, m_text, pt.x - TextRect().left + m_scrollX);
}

void CComboBox::OnLButtonDown(UINT, POINT pt)
{
    SetFocus();
    // The editable part takes the caret; only the arrow button opens the list.
    if (Editable() && pt.x < ButtonRect().left) {
        if (m_drop)
            CloseDrop(true);
        m_caret.Place(GapAt(pt), static_cast<int>(m_text.size()));
        m_drag.Begin(*this);
        Invalidate();
        return;
    }
    if (m_drop)
        CloseDrop(true);
    else
        ShowDropDown(TRUE);
}

void CComboBox::OnLButtonDblClk(UINT flags, POINT pt)
{
    if (!Editable() || pt.x >= ButtonRect().left) {
        OnLButtonDown(flags, pt);  // a quick second tap on the arrow is a tap
        return;
    }
    SetFocus();
    m_caret.SelectWord(m_text, GapAt(pt));
    Invalidate();
}

void CComboBox::OnMouseMove(UINT, POINT pt)
{
    if (!m_drag.Going(*this))
        return;
    m_caret.Extend(GapAt(pt), static_cast<int>(m_text.size()));
    Invalidate();
}

void CComboBox::OnLButtonUp(UINT, POINT) { m_drag.End(*this); }

void CComboBox::OnKeyDown(UINT vk, UINT, UINT)
{
    // The list's keys choose an item; in the editable field Home and End move the caret.
    const bool listKey = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
                         (!Editable() && (vk == VK_HOME || vk == VK_END));
    if (listKey) {
        // A closed list has no rows on show, so the selected item stands in as the top one. With
        // item 3 of 20 selected, Page Down goes to 10 and Page Up to 0.
        const int top = m_drop ? m_dropTop : std::max(0, m_sel);
        SelectByUser(ListKeyTarget(vk, m_sel, GetCount(), top, VisibleItems()));
        return;
    }
    if (!Editable())
        return;
    if (vk == 'A' && ControlKeyDown()) {
        m_caret.SelectAll(static_cast<int>(m_text.size()));
        Invalidate();
        return;
    }
    if (vk == VK_DELETE) {
        // The edit is made on a copy, and EditChanged stores it. Erase returns false when there is
        // nothing to delete, and then the parent is not notified.
        std::wstring text = m_text;
        if (m_caret.Erase(text, true))
            EditChanged(text);
        return;
    }
    if (m_caret.Move(vk, static_cast<int>(m_text.size())))
        Invalidate();
}

void CComboBox::OnChar(UINT ch, UINT, UINT)
{
    if (!Editable())
        return;
    std::wstring text = m_text;
    if (ch == VK_BACK) {
        if (!m_caret.Erase(text, false))
            return;
    } else if (ch >= 0x20) {
        m_caret.Insert(text, std::wstring(1, static_cast<wchar_t>(ch)));
    } else {
        return;  // Tab, Enter and Escape type nothing here
    }
    EditChanged(text);
}

void CComboBox::EditChanged(const std::wstring& text)
{
    SetEditText(text, m_caret.selEnd);
    // Typed text no longer stands for an item. m_sel is set directly because SetCurSel(-1) would
    // empty the field, and before the notification so that the parent's handler already sees no
    // selection.
    m_sel = -1;
    NotifyParentCommand(CBN_EDITCHANGE);
}

void CComboBox::OnKillFocus(CWnd* next)
{
    // Focus passing to the list itself must not close it.
    if (m_drop && next != m_drop.get())
        CloseDrop(true);
    Invalidate();
}

// The list is a separate top-level window, so it is closed here explicitly; the parent gets no
// CBN_CLOSEUP from a box that is going away.
void CComboBox::OnDestroy() { CloseDrop(false); }
