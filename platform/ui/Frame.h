// Frame windows and the static splitter. A frame keeps its client view (id
// AFX_IDW_PANE_FIRST) filling it and tells views when they become active. The
// splitter stacks its row views at fixed heights (the last row takes the rest),
// with a gap between rows; its rows cannot be dragged.
#pragma once

#include "platform/ui/View.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CCmdUI;

class CFrameWnd : public CWnd {
public:
    BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                CCreateContext* context = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context);
    virtual void RecalcLayout(BOOL notify = TRUE);
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CView* GetActiveView() const { return m_pViewActive; }
    // Sends WM_INITIALUPDATE to every view inside the frame.
    void InitialUpdateFrame();
    // Update handlers of menu items: called for every item of a pop-up the frame owns.
    virtual void OnUpdateCommandUI(CCmdUI* cmdUI);
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    static inline const RECT rectDefault{0, 0, 240, 320};

protected:
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnInitMenuPopup(HANDLE menu, UINT index, BOOL sysMenu) override;
    BOOL OnEraseBkgnd(DC*) override { return TRUE; }
    CView* m_pViewActive = nullptr;

private:
    CCreateContext* m_createContext = nullptr;
};

// The program's main window (the application sets it).
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* wnd);

class CSplitterWnd : public CWnd {
public:
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);
    // Makes the view of a pane from its run-time class; FALSE when the view cannot be made.
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE initialSize,
                            CCreateContext* context);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }
    void SetRowInfo(int row, int idealHeight, int minHeight);
    void GetRowInfo(int row, int& idealHeight, int& minHeight) const;
    virtual void RecalcLayout();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH BackgroundBrush() const override;
    // Pixels between rows and between columns.
    int m_cxSplitterGap = 6;
    int m_cySplitterGap = 6;

private:
    int m_rows = 0, m_cols = 0;
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
};
