/*
 * Ties a window to the document it shows. The document pointer arrives through the creation
 * parameters, painting goes through OnDraw, and a form view builds its controls from the template
 * as soon as its window exists, then fills them in OnInitialUpdate.
 */
#include "platform/ui/View.h"

#include "platform/base/Resources.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/DialogTemplate.h"

BOOL CView::Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   void* createParams)
{
    return CWnd::Create(className ? className : L"View", text, style, rect, parent, id, createParams);
}

int CView::OnCreate(CREATESTRUCTW* cs)
{
    // The cast is unchecked, so a non-null createParams must point to a CCreateContext.
    if (cs && cs->lpCreateParams)
        m_pDocument = static_cast<CCreateContext*>(cs->lpCreateParams)->m_pCurrentDoc;
    return 0;
}

void CView::OnDraw(DC*) {}
void CView::OnInitialUpdate() {}
void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(dc.Get());
}

LRESULT CView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CView::PostNcDestroy()
{
    // Such a view must come from new, and nothing may touch it after this call.
    if (m_bAutoDelete)
        delete this;
}

CFormView::CFormView(UINT templateId) : m_templateId(templateId) {}

BOOL CFormView::Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       void* createParams)
{
    const auto* data = static_cast<const DialogTemplateData*>(FindResourceItem(RESOURCE_KIND_DIALOG, m_templateId));
    // Looked up before any window exists, so a missing template leaves nothing to undo.
    if (!data)
        return FALSE;
    if (!CView::Create(className ? className : L"FormView", text, style, rect, parent, id, createParams))
        return FALSE;
    if (!BuildTemplateControls(*this, *data, 0, CollectBindings(*this), m_owned)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CFormView::OnInitialUpdate() { UpdateData(FALSE); }

HBRUSH CFormView::BackgroundBrush() const { return GetSysColorBrush(COLOR_BTNFACE); }
