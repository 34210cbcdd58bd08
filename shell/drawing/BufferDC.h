// An off-screen buffer for painting without flicker: a memory DC and bitmap
// covering the target's clip box, in the target's coordinates. Everything drawn
// into it reaches the target in one copy when the buffer goes out of scope.
#pragma once

#include "platform/gdi/DC.h"

class BufferDC {
public:
    explicit BufferDC(DC& target);
    ~BufferDC();
    BufferDC(const BufferDC&) = delete;
    BufferDC& operator=(const BufferDC&) = delete;

    // The DC to draw into: the buffer, or the target itself when no buffer could be made.
    DC& dc() { return buffer_ ? *buffer_ : target_; }

private:
    DC& target_;
    RECT box_{};
    HDC memory_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ oldBitmap_ = 0;
    DC* buffer_ = nullptr;
};
