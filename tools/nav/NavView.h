// The navigation and stakeout page (view 31): the navigation picture above,
// four info fields below whose menus choose the quantity each shows. It follows
// every fix, hands taps to the map tools and carries out the sub-menu bar's
// refresh codes.
#pragma once

#include <array>

#include "platform/ui/View.h"
#include "receiver/SolutionRecord.h"
#include "shell/controls/MenuButton.h"

class CNavEngine;

class CNavView : public CFormView {
public:
    static constexpr UINT kTemplate = 158;
    static constexpr std::array<int, 4> kFields{1285, 1267, 1268, 1269};
    static constexpr std::array<UINT, 4> kFieldMenus{339, 340, 341, 342};
    static constexpr UINT kFirstFieldCommand = 32997;
    static constexpr int kPanelHeight = 50;

    CNavView();
    ~CNavView() override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(DC* dc) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    RECT PictureRect() const;
    const std::wstring& Caption(int field) const { return captions_.at(static_cast<size_t>(field)); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(DC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;

private:
    void OnSolution(const SolutionRecord& record);
    void OnViewRefresh(WPARAM wParam, LPARAM code);
    void TargetChanged(bool drawList);
    void EditOptions();
    void RefreshCaptions();
    void SetCaption(int field);
    void PlaceFields();
    void SaveSettings();

    CNavEngine* engine_ = nullptr;
    std::array<CMenuButton, 4> buttons_;
    std::array<std::wstring, 4> captions_;
    SolutionRecord solution_;
    int m_bActive = 0;
};

// Registers the page's run-time class ("CNavView") for the content frame.
void RegisterNavView();
