/*
 * Drawing goes to a memory bitmap as large as the clip box; the destructor copies it back and
 * frees the GDI objects.
 */
#include "shell/drawing/BufferDC.h"

BufferDC::BufferDC(DC& target) : target_(target)
{
    if (target.GetClipBox(&box_) == NULLREGION)
        return;
    memory_ = CreateCompatibleDC(target.handle);
    bitmap_ = CreateCompatibleBitmap(target.handle, box_.right - box_.left, box_.bottom - box_.top);
    buffer_ = DcFromHandle(memory_);
    if (!buffer_ || !bitmap_) {
        buffer_ = nullptr;
        return;
    }
    oldBitmap_ = buffer_->SelectObject(bitmap_);
    // Maps target coordinates onto the bitmap: with a clip box starting at (40, 30), that point
    // lands on pixel (0, 0).
    buffer_->SetViewportOrgEx(-box_.left, -box_.top);
}

BufferDC::~BufferDC()
{
    if (buffer_)
        target_.BitBlt(box_.left, box_.top, box_.right - box_.left, box_.bottom - box_.top, buffer_, box_.left,
                       box_.top, SRCCOPY);
    if (buffer_ && oldBitmap_)
        buffer_->SelectObject(oldBitmap_);
    if (memory_)
        DeleteDC(memory_);
    if (bitmap_)
        DeleteObject(bitmap_);
}
