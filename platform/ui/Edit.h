// Edit boxes: single-line (scrolling to the caret), multi-line, read-only,
// password and digits-only. Typed characters arrive as WM_CHAR at the caret and
// replace the selection; every change of the text, typed or set, sends
// EN_CHANGE to the parent. In a single-line box a tap puts the caret at the
// gap nearest it, a drag of the stylus selects from there, a double tap selects
// the word under it, and Ctrl+A selects everything.
#pragma once

#include "platform/ui/ControlDraw.h"
#include "platform/ui/TextCaret.h"
#include "platform/ui/Wnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    // Replaces the selection (or inserts at the caret).
    void ReplaceSel(const std::wstring& text, BOOL canUndo = FALSE);
    void LimitText(int chars = 0);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    int GetLineCount() const;
    int GetFirstVisibleLine() const { return m_firstLine; }
    // Scrolls a multi-line box by whole lines (negative: up).
    void LineScroll(int lines, int chars = 0);
    void SetPasswordChar(wchar_t c);

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;

private:
    std::wstring Shown() const;
    void Store(std::wstring text, int caret);
    TextCaret m_caret;
    int m_limit = 0;
    int m_scrollX = 0, m_firstLine = 0;
    bool m_followCaret = true;  // the next paint scrolls the caret into view
    int VisibleLines() const;
    int LineHeightPixels() const;
    RECT TextArea() const;
    bool HasVScrollBar() const;
    RECT VBarRect() const;
    // Where a single line's text begins, in client coordinates (its alignment and scrolling).
    int LineLeft(DC& dc, const RECT& inner) const;
    // The gap of a single line nearest a client point.
    int GapAt(POINT pt);
    wchar_t m_passwordChar = L'*';
    TextDrag m_drag;
    ThumbDrag m_thumb;
};
