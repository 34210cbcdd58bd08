// The sub-menu bar: the second fixed row. Shows the button of the current
// section, titled with the shown view's name, whose pop-up menu sends its
// commands to the main frame; remembers each section's last view.
#pragma once

#include "platform/ui/View.h"
#include "shell/controls/ColorLabel.h"
#include "shell/controls/ImageButton.h"
#include "shell/controls/MenuButton.h"

class CSubMenuView : public CFormView {
public:
    CSubMenuView() : CFormView(105) {}

    void OnInitialUpdate() override;
    // Sets the bar up for the view that was just shown.
    void SetMenuType(int viewId);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnEraseBkgnd(DC* dc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    CButton* ButtonOf(int id);
    void ShowSection(int section);
    void HideAll(bool everything);
    void TrackMenuOf(CButton& button, UINT menuId);

    CMenuButton m_status, m_setup, m_project, m_nav, m_tool;
    CImageButton m_map;
    CImageButtonEx m_collect, m_update, m_mapOption, m_layer;
    CColorLabel m_target;
};
