// The modeless "Read File" window shown while the map loads its background files:
// the file being read, a progress bar and a percentage. Each progress message
// pumps the waiting messages, so the program stays alive while a file is read.
// UM_LOADPROGRESS returns 1 once the program is ending: the reader stops there.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressCtrl.h"

class CGraphDXFProgressDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 296;
    static constexpr int kBar = 1190;
    static constexpr int kPercent = 1191;
    static constexpr int kFile = 1084;

    CGraphDXFProgressDlg() : CDialog(kTemplate, nullptr) {}
    ~CGraphDXFProgressDlg() override;

    // Creates the window; a parent that exists and is enabled is disabled until the
    // window is destroyed, and only then does the window take the focus (given back
    // when it goes).
    bool Create(CWnd* parent);
    void SetRange(int lower, int upper);
    void SetText(const std::wstring& text);
    void SetPos(int pos);
    BOOL DestroyWindow() override;
    bool CancelRequested() const { return cancel_ != 0; }
    // The pump met an exit request (and put it back for the outer loop): the
    // reading should stop. A progress message then returns 1.
    bool QuitRequested() const { return quitRequested_; }

    BOOL OnInitDialog() override;
    void OnCancel() override { cancel_ = 1; }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int lower_ = 0, upper_ = 100, step_ = 10;
    int cancel_ = 0;
    bool quitRequested_ = false;
    bool disabledParent_ = false;
    CWnd* parent_ = nullptr;
    HWND focusBefore_ = 0;
    CProgressCtrl bar_;
    std::wstring file_;
};
