// The main frame's splitter: 1-pixel gaps, and borders that ignore the stylus,
// so the three rows keep the heights the frame gave them.
#pragma once

#include "platform/ui/Frame.h"

class CSplitterWndEx : public CSplitterWnd {
public:
    CSplitterWndEx()
    {
        m_cxSplitterGap = 1;
        m_cySplitterGap = 1;
    }

protected:
    void OnMouseMove(UINT, POINT) override {}
    void OnLButtonDown(UINT, POINT) override {}
    void OnLButtonUp(UINT, POINT) override {}
};
