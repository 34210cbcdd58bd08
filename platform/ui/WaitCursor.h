// The busy cursor shown around long operations. The handheld's stylus has no
// pointer to change, so the cursor is only counted (a test can see it was on).
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
    // How many wait cursors are up now.
    static int Active();
};
