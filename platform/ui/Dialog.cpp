/*
 * Builds dialogs from templates and runs them modally or modeless. Build creates the hidden
 * window, then its controls, then sends WM_INITDIALOG; DoModal adds disabling the owner, the
 * message loop and giving activity and focus back. Enter and Escape become WM_COMMAND in
 * PreTranslateMessage, and OnCommand leads from there to OnOK or OnCancel. Both finish through
 * EndDialog, which only records the result and hides the window; DoModal destroys it once its loop
 * has seen m_ended.
 */
#include "platform/ui/Dialog.h"

#include "platform/base/Resources.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Screen.h"

namespace {

constexpr int kCaptionHeight = 22;

thread_local HWND t_active = 0;

// One hook serves all threads, unlike t_active, which each thread has for itself.
DialogEnterHook& EnterHook()
{
    static DialogEnterHook hook;
    return hook;
}

HWND TopLevelOf(HWND h)
{
    while (HWND p = ::GetParent(h))
        h = p;
    return h;
}

} // namespace

CWnd* GetActiveWindowObject() { return CWnd::FromHandle(t_active); }
void SetActiveWindowObject(CWnd* wnd) { t_active = wnd ? wnd->GetSafeHwnd() : 0; }

// Hands back the hook it replaces, so a caller can put that one back later.
DialogEnterHook SetDialogEnterHook(DialogEnterHook hook)
{
    DialogEnterHook old = std::move(EnterHook());
    EnterHook() = std::move(hook);
    return old;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}

// The window is destroyed while m_owned still exists, the same order as in DoModal. A derived
// class's overrides are already out of reach here.
CDialog::~CDialog()
{
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a plain border would pass a test
// for non-zero.
int CDialog::CaptionHeight() const { return (GetStyle() & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0; }

HBRUSH CDialog::BackgroundBrush() const { return GetSysColorBrush(COLOR_BTNFACE); }

bool CDialog::Build(HWND owner)
{
    // A template set in m_template wins over the resource of m_templateId.
    const DialogTemplateData* data = m_template;
    if (!data)
        data = static_cast<const DialogTemplateData*>(FindResourceItem(RESOURCE_KIND_DIALOG, m_templateId));
    if (!data)
        return false;
    const bool caption = (data->style & WS_CAPTION) == WS_CAPTION;
    RECT r{data->x, data->y, data->x + data->cx, data->y + data->cy};
    MapDialogRect(&r);
    // Added after MapDialogRect because the caption height is already in pixels: a mapped height
    // of 100 becomes 122, and the controls are moved down by the same 22.
    r.bottom += caption ? kCaptionHeight : 0;
    if (owner) {
        RECT ownerRect{};
        ::GetWindowRect(owner, &ownerRect);
        r = OffsetRectBy(r, ownerRect.left, ownerRect.top);
    }
    // Reset before WM_INITDIALOG, whose handler may already call EndDialog, and so that one object
    // can run again.
    m_ended = false;
    m_result = 0;
    m_owned.clear();
    // Built hidden; the controls come first, then WM_INITDIALOG.
    if (!CreateEx(0, L"#32770", data->caption, (data->style & ~WS_VISIBLE) | WS_POPUP, r, nullptr, 0))
        return false;
    // Collected before any control is built, so that the members named by DDX_Control can stand
    // for their controls from the start.
    const auto bound = CollectBindings(*this);
    if (!BuildTemplateControls(*this, *data, caption ? kCaptionHeight : 0, bound, m_owned)) {
        DestroyWindow();
        return false;
    }
    // A zero answer means that the handler has placed the focus itself.
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        if (CWnd* first = FirstTabStop())
            GotoDlgCtrl(first);
        else
            SetFocus();
    }
    return true;
}

INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? TopLevelOf(m_pParentWnd->GetSafeHwnd()) : t_active;
    if (owner && !::IsWindow(owner))
        owner = 0;
    // An owner that is already disabled, say by another dialog, is not enabled at the end either.
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner)
        ::EnableWindow(owner, FALSE);
    m_modal = true;
    // Read before Build, which moves the focus into the dialog.
    const HWND focusBefore = ::GetFocus();
    if (!Build(owner) || !m_hWnd) {
        if (disableOwner)
            ::EnableWindow(owner, TRUE);
        m_modal = false;
        return -1;
    }
    // A dialog ended during WM_INITDIALOG is never shown and goes straight to the clean-up with
    // its result.
    if (!m_ended) {
        ShowWindow(SW_SHOW);
        if (owner)
            ::SendMessageW(owner, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(m_hWnd));
        t_active = m_hWnd;
        SendMessage(WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(owner));
        // Painted whole, in its place, before anything else runs: it never shows half drawn.
        PaintWindowNow(m_hWnd);
        if (EnterHook() && !m_ended) {
            // Called through a copy, since the hook may replace itself with SetDialogEnterHook
            // while it runs.
            DialogEnterHook hook = EnterHook();
            hook(*this);
        }
        // m_ended is looked at again after the loop, so a result given by EndDialog is not
        // overwritten with IDCANCEL.
        if (!m_ended && !RunModalLoop([this] { return m_ended || !m_hWnd; }) && !m_ended)
            m_result = IDCANCEL;  // the program is quitting
    }
    // The owner comes back before the dialog goes, so it is active again at once.
    if (disableOwner)
        ::EnableWindow(owner, TRUE);
    DestroyWindow();
    m_owned.clear();
    m_modal = false;
    t_active = owner;
    if (owner && ::IsWindow(owner)) {
        ::SendMessageW(owner, WM_ACTIVATE, WA_ACTIVE, 0);
        if (focusBefore && ::IsWindow(focusBefore))
            ::SetFocus(focusBefore);
    }
    return m_result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    m_pParentWnd = parent;
    m_modal = false;
    // Looked up here as well for WS_VISIBLE, which Build strips from the window's style.
    const DialogTemplateData* data =
        m_template ? m_template : static_cast<const DialogTemplateData*>(FindResourceItem(RESOURCE_KIND_DIALOG, templateId));
    if (!Build(parent ? TopLevelOf(parent->GetSafeHwnd()) : 0))
        return FALSE;
    if (data && (data->style & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return TRUE;
}

// The window stays alive because the caller is often one of its own handlers, which still has to
// return through it.
void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (m_hWnd)
        ShowWindow(SW_HIDE);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(msg, wParam, lParam);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // After a failed save the dialog stays open for the value to be corrected.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnPaint()
{
    CPaintDC paint(this);
    const int h = CaptionHeight();
    if (h == 0)
        return;
    RECT r{};
    GetClientRect(&r);
    RECT band{r.left, r.top, r.right, r.top + h};
    paint->FillSolidRect(&band, GetSysColor(COLOR_ACTIVECAPTION));
    paint->SelectObject(GetFont());
    DrawText(*paint, GetWindowText(), RECT{band.left + 4, band.top, band.right - 4, band.bottom},
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, GetSysColor(COLOR_CAPTIONTEXT));
    // The frame goes on last, or the caption band would cover its top edge.
    RECT frame = r;
    paint->FrameRect(&frame, GetSysColorBrush(COLOR_WINDOWFRAME));
}

UINT CDialog::GetDefID() const
{
    if (m_defId)
        return m_defId;
    // The class is checked too, because these style bits mean other things elsewhere:
    // BS_DEFPUSHBUTTON is 1, and so is ES_CENTER of an edit.
    for (HWND c : ::GetChildWindows(m_hWnd))
        if ((::GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && dynamic_cast<CButton*>(FromHandle(c)))
            return static_cast<UINT>(::GetDlgCtrlID(c));
    return IDOK;
}

CWnd* CDialog::FirstTabStop() const
{
    // Looks at the controls' own styles: the dialog itself is still hidden when this runs.
    for (HWND c : ::GetChildWindows(m_hWnd)) {
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            return FromHandle(c);
    }
    return nullptr;
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (!control)
        return;
    control->SetFocus();
    // An edit reached from the keyboard comes with its text selected, ready to be typed over.
    if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->SetSel(0, -1);
}

// The focus may be on a child inside a stop, which counts as that stop. When it is on none of
// them, the first stop is taken in either direction.
void CDialog::NextDlgCtrl(bool previous)
{
    std::vector<HWND> stops;
    for (HWND c : ::GetChildWindows(m_hWnd))
        if ((::GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(c) && ::IsWindowEnabled(c))
            stops.push_back(c);
    if (stops.empty())
        return;
    HWND focus = ::GetFocus();
    size_t i = 0;
    while (i < stops.size() && stops[i] != focus && !::IsChild(stops[i], focus))
        ++i;
    // The size is added before subtracting because size_t cannot go below zero: from stop 0 of 3,
    // going back gives (0 + 3 - 1) % 3 = 2.
    size_t next = i == stops.size() ? 0 : (previous ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size());
    GotoDlgCtrl(FromHandle(stops[next]));
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    // An open drop-down list takes Enter and Escape: they close it, the dialog stays.
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        auto* combo = dynamic_cast<CComboBox*>(FromHandle(::GetFocus()));
        if (combo && combo->GetDroppedState()) {
            combo->ShowDropDown(FALSE);
            return TRUE;
        }
    }
    if (vk == VK_RETURN) {
        HWND focus = ::GetFocus();
        auto* edit = dynamic_cast<CEdit*>(FromHandle(focus));
        // Such an edit gets Enter as a new line.
        if (edit && (edit->GetStyle() & ES_MULTILINE) && (edit->GetStyle() & ES_WANTRETURN))
            return FALSE;
        UINT id = GetDefID();
        auto* button = dynamic_cast<CButton*>(FromHandle(focus));
        // Enter presses the push button that has the focus in place of the default one; check
        // boxes and radio buttons leave the default in force. Only direct children count, as the
        // id is looked up in the dialog itself.
        if (button && ::GetParent(focus) == m_hWnd &&
            (button->GetButtonStyle() == BS_PUSHBUTTON || button->GetButtonStyle() == BS_DEFPUSHBUTTON ||
             button->GetButtonStyle() == BS_OWNERDRAW))
            id = static_cast<UINT>(button->GetDlgCtrlID());
        HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (control && !::IsWindowEnabled(control))
            return TRUE;  // a disabled default button does nothing
        // Sent even when no control has the id, so a dialog without an OK button still answers
        // Enter.
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), static_cast<LPARAM>(control));
        return TRUE;
    }
    if (vk == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
        return TRUE;
    }
    if (vk == VK_TAB) {
        NextDlgCtrl(false);
        return TRUE;
    }
    return FALSE;
}
