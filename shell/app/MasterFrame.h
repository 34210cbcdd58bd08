// The content frame: the third row of the main frame. It shows one content
// view at a time, creates each view by id the first time it is asked for and
// keeps it hidden while another is shown.
#pragma once

#include "platform/ui/Frame.h"

#include <map>

class CMasterFrame : public CFrameWnd {
public:
    CMasterFrame();

    // True when the view of `viewId` is now shown; false when the id names no
    // view, its class is not part of the program, or it is shown already.
    BOOL SwitchView(int viewId);
    int CurrentViewId() const { return m_currentViewId; }
    CView* FindView(int viewId) const;
    size_t ViewCount() const { return m_views.size(); }

protected:
    BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override;
    void OnClose() override;
    void PostNcDestroy() override { delete this; }

private:
    CView* CreateViewById(int viewId);
    void ShowInstead(CView* view, int viewId);
    void RouteFeeds(CView* view, int viewId);

    int m_currentViewId = 0;
    CView* m_pFirstView = nullptr;
    std::map<int, CView*> m_views;  // owned through their windows
};
