#include "mapview/dialogs/GraphDXFProgressDlg.h"

#include "mapview/MapMessages.h"
#include "mapview/screens/MapDialogPlace.h"
#include "platform/base/Format.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/DataExchange.h"

CGraphDXFProgressDlg::~CGraphDXFProgressDlg()
{
    if (GetSafeHwnd()) DestroyWindow();
}

bool CGraphDXFProgressDlg::Create(CWnd* parent)
{
    parent_ = parent;
    focusBefore_ = ::GetFocus();
    if (parent && parent->GetSafeHwnd() && parent->IsWindowEnabled()) {
        parent->EnableWindow(FALSE);
        disabledParent_ = true;
    }
    if (!CDialog::Create(kTemplate, parent)) {
        if (disabledParent_) parent->EnableWindow(TRUE);
        disabledParent_ = false;
        return false;
    }
    return true;
}

void CGraphDXFProgressDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kBar, bar_);
    DDX_Text(dx, kFile, file_);
}

BOOL CGraphDXFProgressDlg::OnInitDialog()
{
    PlaceOverTheMap(*this);
    CDialog::OnInitDialog();
    bar_.SetRange32(lower_, upper_);
    bar_.SetStep(step_);
    bar_.SetPos(lower_);
    // Only a window that holds its parent back takes the keys. Shown over other work
    // (a map's backgrounds loading under an open dialog), it leaves the focus where
    // it is: taking it would drop a tap under way and leave that dialog without keys.
    return disabledParent_ ? TRUE : FALSE;
}

void CGraphDXFProgressDlg::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    if (bar_.GetSafeHwnd()) bar_.SetRange32(lower, upper);
}

void CGraphDXFProgressDlg::SetText(const std::wstring& text)
{
    file_ = text;
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CGraphDXFProgressDlg::SetPos(int pos)
{
    // Let other windows repaint and take input while the reader runs on this thread.
    // An exit asked for meanwhile is the outer loop's: it goes back in the queue, and
    // nothing more is pumped, so the reader can stop and the program end.
    MSG msg;
    while (!quitRequested_ && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitRequested_ = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (!GetSafeHwnd()) return;
    if (bar_.GetSafeHwnd()) bar_.SetPos(pos);
    int percent = upper_ != lower_ ? (pos - lower_) * 100 / (upper_ - lower_) : 0;
    if (percent != 100) percent %= 100;
    const std::wstring text = FormatW(L"%d%c", percent, L'%');
    if (CWnd* label = GetDlgItem(kPercent)) {
        if (label->GetWindowText() != text) label->SetWindowText(text);
    }
}

LRESULT CGraphDXFProgressDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_LOADPROGRESS) {
        SetPos(static_cast<int>(wParam));
        return quitRequested_ ? 1 : 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

BOOL CGraphDXFProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // "Hide" only hides the window: reading goes on.
    if (LOWORD(wParam) == IDCANCEL) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CGraphDXFProgressDlg::DestroyWindow()
{
    if (disabledParent_ && parent_ && parent_->GetSafeHwnd()) parent_->EnableWindow(TRUE);
    disabledParent_ = false;
    const HWND self = GetSafeHwnd();
    const HWND focus = ::GetFocus();
    const bool heldFocus = self && focus && (focus == self || ::IsChild(self, focus));
    const BOOL destroyed = self ? CDialog::DestroyWindow() : FALSE;
    // The keys go back to where they were before the window came.
    if (heldFocus && focusBefore_ && ::IsWindow(focusBefore_)) ::SetFocus(focusBefore_);
    return destroyed;
}
