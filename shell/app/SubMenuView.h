// The sub-menu bar: the second fixed row. Shows the button of the current
// section, titled with the shown view's name, whose pop-up menu sends its
// commands to the main frame; remembers each section's last view.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Static.h"
#include "platform/ui/View.h"

#include <array>

class CSubMenuView : public CView {
public:
    CSubMenuView() = default;
    ~CSubMenuView() override;

    void OnInitialUpdate() override;
    // Sets the bar up for the view that was just shown.
    void SetMenuType(int viewId);

protected:
    int OnCreate(CREATESTRUCTW* cs) override;
    BOOL OnEraseBkgnd(DC* dc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(DC* dc, CWnd* wnd, UINT ctlColorMsg) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    struct BarButton {
        int id;
        UINT menu;
        CButton button;
    };
    CButton* ButtonOf(int id);
    void ShowSection(int section);
    void HideAll(bool withTool);
    void TrackMenuOf(const BarButton& b);

    std::array<BarButton, 10> m_buttons{{{1011, 130, {}},
                                         {1015, 135, {}},
                                         {1013, 133, {}},
                                         {1021, 132, {}},
                                         {1029, 134, {}},
                                         {1031, 166, {}},
                                         {1033, 167, {}},
                                         {1035, 190, {}},
                                         {1036, 191, {}},
                                         {1041, 192, {}}}};
    CStatic m_target;
    HFONT m_targetFont = 0;
    HBRUSH m_white = 0;
};
