/*
 * Swaps the content area between views. A switch looks the id up among the views already made,
 * creates the view on a miss, exchanges it with the active one and then points the data feeds at
 * its window. The view on show carries the control id AFX_IDW_PANE_FIRST, while hidden ones carry
 * their own view id. m_currentViewId must therefore follow the active view, since it supplies the
 * id given back to the view being hidden.
 */
#include "shell/app/MasterFrame.h"

#include "platform/ui/RuntimeClass.h"
#include "receiver/ReceiverMessages.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/ViewTable.h"

CMasterFrame::CMasterFrame()
{
    if (CMainFrame* main = CMainFrame::Get())
        main->SetMasterFrame(this);
}

CView* CMasterFrame::FindView(int viewId) const
{
    // The store in CreateViewById narrows the id to 16 bits in the same way; both must agree or a
    // view already made would not be found.
    const auto it = m_views.find(static_cast<uint16_t>(viewId));
    return it == m_views.end() ? nullptr : it->second;
}

CView* CMasterFrame::CreateViewById(int viewId)
{
    const ViewEntry* entry = FindViewEntry(viewId);
    if (!entry)
        return nullptr;
    // Views join the program with their own modules, which register their classes.
    const CRuntimeClass* cls = CRuntimeClass::FromName(entry->className);
    if (!cls)
        return nullptr;
    auto* view = dynamic_cast<CView*>(cls->CreateObject());
    if (!view)
        return nullptr;  // a class that is no view: nothing was made
    view->m_bAutoDelete = true;
    CCreateContext context;
    context.m_pNewViewClass = cls;
    context.m_pCurrentFrame = this;
    context.m_pCurrentDoc = m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
    RECT r{};
    GetClientRect(&r);
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW & ~WS_VISIBLE, r, this, static_cast<UINT>(viewId),
                      &context)) {
        // With m_bAutoDelete set, a view that has a window goes with that window, so only one
        // without a window is deleted by hand.
        if (!view->GetSafeHwnd())
            delete view;
        return nullptr;
    }
    m_views[static_cast<uint16_t>(viewId)] = view;
    // The view is entered in the map first, so FindView already finds it while it handles this
    // message.
    view->SendMessage(WM_INITIALUPDATE);
    return view;
}

BOOL CMasterFrame::OnCreateClient(CREATESTRUCTW*, CCreateContext*)
{
    if (CView* first = CreateViewById(kViewSkyplot)) {
        m_pFirstView = first;
        SetActiveView(first);
        first->ShowWindow(SW_SHOW);
        ::SetWindowLongW(first->GetSafeHwnd(), GWL_ID, static_cast<LONG>(AFX_IDW_PANE_FIRST));
        m_currentViewId = kViewSkyplot;
        RecalcLayout();
    }
    return TRUE;
}

void CMasterFrame::ShowInstead(CView* view, int viewId)
{
    // Read before SetActiveView replaces it. Likewise m_currentViewId must keep the old id until
    // the last line, because the hidden view gets it back as its control id.
    CView* old = GetActiveView();
    SetActiveView(view);
    view->ShowWindow(SW_SHOW);
    ::SetWindowLongW(view->GetSafeHwnd(), GWL_ID, static_cast<LONG>(AFX_IDW_PANE_FIRST));
    if (old && old != view) {
        old->ShowWindow(SW_HIDE);
        ::SetWindowLongW(old->GetSafeHwnd(), GWL_ID, static_cast<LONG>(m_currentViewId));
    }
    m_currentViewId = viewId;
}

void CMasterFrame::RouteFeeds(CView* view, int viewId)
{
    CMainFrame* main = CMainFrame::Get();
    if (!main)
        return;
    // The terminal view takes the port's second notification and leaves the solution target as it
    // was; other views take the solution target and clear that notification.
    if (viewId == kViewTerminal) {
        main->m_gpsPort.SetSecondNotify(view->GetSafeHwnd(), UM_GPSDATA);
        return;
    }
    main->SetSolutionTarget(view->GetSafeHwnd(), true);
    main->m_gpsPort.ClearSecondNotify();
    if (viewId == kViewRealtimeStatus)
        main->Link().SetSecondNotify(view->GetSafeHwnd(), UM_LINKDATA);
}

BOOL CMasterFrame::SwitchView(int viewId)
{
    if (CView* existing = FindView(viewId)) {
        if (existing == GetActiveView())
            return FALSE;
        ShowInstead(existing, viewId);
        RouteFeeds(existing, viewId);
        RecalcLayout();
        return TRUE;
    }
    CView* view = CreateViewById(viewId);
    if (!view)
        return FALSE;
    ShowInstead(view, viewId);
    // A page shown for the first time takes the feeds too: else the page hidden
    // under it keeps them and draws each fix over it.
    RouteFeeds(view, viewId);
    RecalcLayout();
    return TRUE;
}

void CMasterFrame::OnClose()
{
    for (auto& [id, view] : m_views)
        if (view->GetSafeHwnd())
            view->DestroyWindow();
    // The views were deleted with their windows, so the map's pointers are dropped before the base
    // class closes the frame.
    m_views.clear();
    CFrameWnd::OnClose();
}
