/*
 * Decodes a picture, draws it into a memory bitmap and copies that bitmap out on request. Load
 * comes first and fills image_ and, for a GIF, frames_; Render then builds the bitmap and either
 * draws the still picture or starts a thread that plays the frames there. The mutex surface_
 * guards the bitmap between that thread and the owner. The frames are read without the lock, so
 * they may change only while no thread exists, which is why Unload waits for the thread before it
 * clears them.
 */
#include "mapview/raster/AnimatedPicture.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Handles.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/SysColors.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

void FillSolid(HDC hdc, int width, int height, COLORREF color)
{
    DC* dc = DcFromHandle(hdc);
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(color);
    const RECT all{0, 0, width, height};
    dc->FillRect(&all, brush);
    DeleteObject(brush);
}

} // namespace

CAnimatedPicture::CAnimatedPicture() : background_(kWhite)
{
    frameEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CAnimatedPicture::~CAnimatedPicture()
{
    // Comes before the event is closed, because a playing thread waits on that event.
    Unload();
    if (frameEvent_) CloseHandle(frameEvent_);
}

bool CAnimatedPicture::Load(const std::wstring& path)
{
    Unload();
    const size_t dot = path.rfind(L'.');
    // The last dot counts: "plan.v2.gif" gives "gif". Without a dot the whole path is looked up as
    // a type.
    const uint32_t type = CDibImage::GetTypeFromExtension(dot == std::wstring::npos ? path : path.substr(dot + 1));
    if (type == 0) return false;
    animated_ = type == DIB_TYPE_GIF;
    image_.SetDecodeLimit(decodeLimit_);
    image_.SetJpegScale(static_cast<uint8_t>(jpegScale_));
    image_.SetFrame(0);
    // Frame i of a GIF is composed over every frame before it: the decoder keeps a
    // copy of each frame as it passes, so n frames cost one pass and not n.
    image_.SetRetreiveAllFrames(animated_);
    const bool loaded = image_.LoadAs(path, type);
    image_.SetRetreiveAllFrames(false);
    if (!loaded) return false;
    // Its drawing surface takes 4 bytes a pixel, whatever depth the file has.
    if (uint64_t(image_.GetWidth()) * image_.GetHeight() * 4 > 2 * decodeLimit_) {
        // The default limit of 64 MiB allows 128 MiB here, or 33554432 pixels: 8192 by 4096 just
        // fits and one row more is refused.
        Unload();
        return false;
    }
    width_ = static_cast<int>(image_.GetWidth());
    height_ = static_cast<int>(image_.GetHeight());
    frameCount_ = image_.GetNumFrames();
    // Only an animation plays its frames; a picture of pages shows its first.
    for (int i = 0; animated_ && i < frameCount_; ++i) {
        FrameRecord frame;
        frame.image.reset(image_.TakeFrameImage(i));
        if (!frame.image) break;  // frames of one composed picture are that picture
        frame.width = static_cast<int>(frame.image->GetWidth());
        frame.height = static_cast<int>(frame.image->GetHeight());
        frame.delay = static_cast<int>(frame.image->GetFrameDelay());
        frames_.push_back(std::move(frame));
    }
    // The frames are kept all or none. After a partial set the list is empty, and Render treats
    // the picture as a still one, drawn from image_.
    if (frames_.size() != size_t(frameCount_)) frames_.clear();
    image_.DestroyFrames();
    return true;
}

bool CAnimatedPicture::Render(HDC dc, float angle)
{
    if (!dc) return false;
    // A picture that plays already draws its frames into the surface about to be replaced.
    if (thread_) return false;
    FreeSurface();
    memDC_ = CreateCompatibleDC(dc);
    if (!memDC_) return false;

    const float radians = angle * (3.14159265358979f / 2) / 90;
    const float c = std::cos(radians), s = std::sin(radians);
    // Starting at 0 is right because one corner is the origin and stays there. For 200 by 100
    // pixels at 90 degrees x runs from -100 to 0 and y from 0 to 200, so the box is 100 by 200.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    const float corners[4][2] = {{0, 0}, {float(width_), 0}, {0, float(height_)}, {float(width_), float(height_)}};
    for (const auto& p : corners) {
        const float x = p[0] * c - p[1] * s, y = p[0] * s + p[1] * c;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int boxWidth = static_cast<int>(std::fabs(maxX - minX) + 0.5f);
    const int boxHeight = static_cast<int>(std::fabs(maxY - minY) + 0.5f);

    bitmap_ = CreateCompatibleBitmap(dc, boxWidth, boxHeight);
    if (!bitmap_) {
        DeleteDC(memDC_);
        memDC_ = 0;
        return false;
    }
    // The DC's first bitmap is kept because FreeSurface must select it back before it can delete
    // ours.
    oldBitmap_ = DcFromHandle(memDC_)->SelectObject(bitmap_);
    background_ = GetSysColor(255);
    FillSolid(memDC_, boxWidth, boxHeight, background_);
    // Set once the surface has its background, before any picture is on it, so Copy also works for
    // an animation, where Render returns false.
    rendered_ = true;

    if (animated_ && frames_.size() >= 2) {
        exit_ = false;
        // Created suspended, so that the priority is set before the first frame is drawn.
        thread_ = CreateThread(nullptr, 0, &CAnimatedPicture::AnimationThread, this, CREATE_SUSPENDED, nullptr);
        if (!thread_) return false;
        SetThreadPriority(thread_, THREAD_PRIORITY_NORMAL);
        ResumeThread(thread_);
        return false;
    }
    if (!image_.IsValid()) return false;
    if (angle != 0 && !image_.Rotate(angle, nullptr, IM_BILINEAR, OM_BACKGROUND, nullptr, true, false)) return false;
    std::lock_guard lock(surface_);
    // Takes the size from image_ because width_ and height_ keep the size before rotation.
    return image_.Draw(memDC_, 0, 0, static_cast<int>(image_.GetWidth()), static_cast<int>(image_.GetHeight()));
}

DWORD CAnimatedPicture::AnimationThread(void* picture)
{
    auto* self = static_cast<CAnimatedPicture*>(picture);
    self->running_ = true;
    self->FrameLoop();
    self->running_ = false;
    return 0;
}

// Plays the frames in a circle until exit_ is raised. The flag is tested on both sides of the
// wait, so that no further frame is drawn after a stop.
void CAnimatedPicture::FrameLoop()
{
    while (!exit_) {
        const FrameRecord& frame = frames_[size_t(currentFrame_)];
        if (frame.image && frame.image->IsValid()) {
            {
                std::lock_guard lock(surface_);
                frame.image->Draw(memDC_, frame.x, frame.y, frame.width, frame.height);
            }
            if (exit_) break;
            // The wait is outside the lock, so the owner can copy the surface while a frame is
            // held. A stored delay of 5 holds for 50 ms, and one of 4 for 100 ms.
            WaitForSingleObject(frameEvent_, FrameHoldMs(frame.delay));
            if (exit_) break;
        }
        std::lock_guard lock(surface_);
        if (size_t(currentFrame_) + 1 >= frames_.size()) {
            currentFrame_ = 0;
            // Before the first frame returns, the last one is wiped, or it would show through
            // where the first is transparent.
            FillSolid(memDC_, width_, height_, background_);
        } else {
            ++currentFrame_;
        }
    }
}

bool CAnimatedPicture::Copy(DC& dest, int x, int y) const
{
    std::lock_guard lock(surface_);
    DC* source = DcFromHandle(memDC_);
    if (!rendered_ || !source) return false;
    BITMAP info{};
    // The size is read from the bitmap because a rotated picture has a box other than width_ by
    // height_.
    if (!GetObject(bitmap_, sizeof info, &info)) return false;
    return dest.BitBlt(x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY) != FALSE;
}

// The bitmap is deselected, then the DC and the bitmap are deleted. The handles are zeroed, so a
// second call does nothing.
void CAnimatedPicture::FreeSurface()
{
    std::lock_guard lock(surface_);
    if (memDC_) {
        if (DC* dc = DcFromHandle(memDC_)) dc->SelectObject(oldBitmap_);
        DeleteDC(memDC_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    memDC_ = 0;
    bitmap_ = 0;
    oldBitmap_ = 0;
}

// Width, Height and Copy go on working afterwards, but another Render needs a new Load.
void CAnimatedPicture::DropDecoded()
{
    if (thread_ || !rendered_) return;  // an animation draws its frames from it
    image_.Destroy();
    frames_.clear();
}

// Must not run on the animation thread, which would then wait for its own end. The wait is made
// without holding surface_, since the thread may need that lock to finish its frame.
void CAnimatedPicture::Unload()
{
    exit_ = true;
    if (thread_) {
        // The event stays set until the thread has gone: a thread that checked the
        // flag just before it was raised would otherwise sleep a whole frame delay.
        SetEvent(frameEvent_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = 0;
    }
    // Left set, the event would end each wait of the next animation at once.
    ResetEvent(frameEvent_);
    running_ = false;
    image_.Destroy();
    frames_.clear();
    FreeSurface();
    frameCount_ = 0;
    width_ = height_ = 0;
    rendered_ = false;
    exit_ = false;
    animated_ = false;
    background_ = kWhite;
    currentFrame_ = 0;
}
