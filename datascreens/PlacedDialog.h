// A dialog of the data-file screens: it covers the content area below the
// status line and the sub-menu bar when it opens and whenever it comes back.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/UiDefs.h"

class CPlacedDialog : public CDialog {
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
};
