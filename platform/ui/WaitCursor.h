// The busy sign shown around long operations. The handheld's stylus has no
// pointer to change: as on the handheld, a busy mark stands in the middle of
// the screen from the first wait cursor made until the last one goes, shown at
// once (the thread is busy, nothing else repaints meanwhile) and taken away by
// the windows under it painting again.
#pragma once

#include "platform/base/WinTypes.h"

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
    // How many wait cursors are up now.
    static int Active();
    // Where the busy mark stands, in screen pixels.
    static RECT MarkArea();
};

// While alive (a message box standing in front), the busy mark is taken away;
// it shows again afterwards if a wait cursor is still up.
class CWaitCursorPause {
public:
    CWaitCursorPause();
    ~CWaitCursorPause();
    CWaitCursorPause(const CWaitCursorPause&) = delete;
    CWaitCursorPause& operator=(const CWaitCursorPause&) = delete;

private:
    bool paused_ = false;
};
