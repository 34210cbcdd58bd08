// The status line: the first fixed row. Shows the fix state, residual,
// satellites, static recording time, epoch count, correction-link state and
// battery, and holds the main menu that switches sections and exits.
#pragma once

#include "platform/ui/Static.h"
#include "platform/ui/View.h"
#include "shell/controls/ColorLabel.h"
#include "shell/controls/MenuButton.h"

class CTopView : public CFormView {
public:
    CTopView() : CFormView(103) {}

    void OnInitialUpdate() override;
    // The main menu's commands, which reach the frame from the menu button: true when handled.
    bool OnMainMenuCommand(UINT id);
    // The section button's bitmap and the state icon's bitmap (resource ids).
    UINT MenuButtonBitmap() const { return m_menuBitmap; }
    UINT StateBitmap() const { return m_stateBitmap; }
    // Where the battery gauge goes in client coordinates (its outline box).
    RECT BatteryRect() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDraw(DC* dc) override;
    BOOL OnEraseBkgnd(DC* dc) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnSection(int section);
    void OnSolution();
    void OnLinkState();
    void DrawBattery(DC& dc);
    void SetStateBitmap(UINT id);

    CMenuButton m_menuButton;
    CStatic m_stateIcon;
    CColorLabel m_status, m_residual, m_sats, m_elapsed, m_count, m_link;
    UINT m_menuBitmap = 141;
    UINT m_stateBitmap = 184;
    int m_blink = 0;
};
