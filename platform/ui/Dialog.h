// Dialogs from templates. DoModal runs a nested message loop (dialogs nest, and
// messages sent to outer windows, also from other threads, are handled while an
// inner one runs); the owner is disabled meanwhile and re-enabled and
// re-activated (WM_ACTIVATE) when the dialog ends. Enter clicks the focused push
// button or the default button (IDOK unless a BS_DEFPUSHBUTTON says otherwise),
// Escape sends IDCANCEL, Tab moves the focus among WS_TABSTOP controls.
#pragma once

#include "platform/base/MessageBox.h"
#include "platform/ui/ResourceData.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <vector>

using INT_PTR = intptr_t;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Modeless: created hidden unless the template says WS_VISIBLE; the caller shows it.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // A dialog from a template made at run time (message boxes).
    void SetTemplate(const DialogTemplateData* data) { m_template = data; }
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateId() const { return m_templateId; }
    bool IsModal() const { return m_modal; }
    bool HasEnded() const { return m_ended; }
    int Result() const { return m_result; }
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl(bool previous = false);
    UINT GetDefID() const;
    void SetDefID(UINT id) { m_defId = id; }
    int CaptionHeight() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override { OnCancel(); }
    void OnPaint() override;
    HBRUSH BackgroundBrush() const override;

    CWnd* m_pParentWnd;

private:
    bool Build(HWND owner);
    CWnd* FirstTabStop() const;
    UINT m_templateId;
    const DialogTemplateData* m_template = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_owned;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
    UINT m_defId = 0;
};

// The window that last became active on this thread (dialogs, frames).
CWnd* GetActiveWindowObject();
void SetActiveWindowObject(CWnd* wnd);

// Test hook: runs when a modal dialog has been shown and is about to run its loop
// (nested dialogs included). Empty removes it.
using DialogEnterHook = std::function<void(CDialog&)>;
DialogEnterHook SetDialogEnterHook(DialogEnterHook hook);
