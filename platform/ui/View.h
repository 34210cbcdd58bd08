// Views: windows that draw a document (OnDraw) and form views built from a
// dialog template. A view hears WM_INITIALUPDATE once after creation
// (OnInitialUpdate) and OnActivateView when its frame makes it active or not.
#pragma once

#include "platform/ui/ResourceData.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

struct CRuntimeClass;
class CFrameWnd;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    void* m_pCurrentDoc = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CView : public CWnd {
public:
    virtual BOOL Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* createParams = nullptr);
    virtual void OnDraw(DC* dc);
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    void* GetDocument() const { return m_pDocument; }
    // Views made from a run-time class belong to their window and go with it.
    bool m_bAutoDelete = false;

protected:
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnPaint() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void* m_pDocument = nullptr;
};

class CFormView : public CView {
public:
    explicit CFormView(UINT templateId);
    BOOL Create(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* createParams = nullptr) override;
    void OnInitialUpdate() override;
    UINT GetTemplateId() const { return m_templateId; }

protected:
    HBRUSH BackgroundBrush() const override;

private:
    UINT m_templateId;
    std::vector<std::unique_ptr<CWnd>> m_owned;
};
