// A configuration dialog: it covers the content area below the status line and
// the sub-menu bar when it opens and whenever it becomes active again, and
// refuses a bad entry with a "Warning" box that leaves the focus on the field.
#pragma once

#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiDefs.h"

class CContentDialog : public CDialog {
public:
    using CDialog::CDialog;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        Place();
        return TRUE;
    }

protected:
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override
    {
        CDialog::OnActivate(state, other, minimized);
        if (state != WA_INACTIVE)
            Place();
    }
    void Place() { SetWindowPos(nullptr, 0, 143, 477, 444, SWP_NOZORDER); }
    // Always false, so that a check can end with `return Refuse(...)`.
    bool Refuse(int controlId, UINT stringId) { return Refuse(controlId, LoadStringW(stringId)); }
    bool Refuse(int controlId, const std::wstring& text)
    {
        MessageBoxW(GetSafeHwnd(), text, L"Warning", MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* control = GetDlgItem(controlId))
            GotoDlgCtrl(control);
        return false;
    }
};
