// One decoded picture drawn into a memory bitmap of its own, from which its
// owner copies it to the screen. A multi-frame GIF plays there on a worker
// thread, each frame held for the delay the file gives it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/DibImage.h"
#include "platform/gdi/GdiTypes.h"

class DC;

struct FrameRecord {
    std::unique_ptr<CDibImage> image;  // the picture as it stands at this frame
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int delay = 0;  // hundredths of a second, as the GIF stores it
};

class CAnimatedPicture {
public:
    CAnimatedPicture();
    ~CAnimatedPicture();
    CAnimatedPicture(const CAnimatedPicture&) = delete;
    CAnimatedPicture& operator=(const CAnimatedPicture&) = delete;

    // Decodes the file as the type its name says (a file of another kind is refused).
    // An animation's frames are all read in one pass over the file. The picture, its
    // frames together and its drawing surface each stay within twice the decode limit.
    bool Load(const std::wstring& path);
    // The most pixel memory the picture and its frames may take together.
    static constexpr uint64_t kDefaultDecodeLimit = 64ull << 20;
    void SetDecodeLimit(uint64_t bytes) { decodeLimit_ = bytes; }
    uint64_t DecodeLimit() const { return decodeLimit_; }
    // A JPEG is decoded at 1/scale of its size (1, 2, 4 or 8), for a picture shown smaller.
    void SetJpegScale(int scale) { jpegScale_ = scale; }
    // Lets the decoded picture go once its memory bitmap holds it (a still picture only).
    void DropDecoded();
    // Builds the memory bitmap for drawing on dc, the picture rotated by angle
    // degrees; true when the picture is drawn there. An animation starts playing
    // there instead, and the result is false: its frames change under a copy.
    bool Render(HDC dc, float angle);
    // Stops the animation (it has left its loop when this returns) and empties the picture.
    void Unload();

    // Copies the memory bitmap; a frame the animation is drawing is never copied half done.
    bool Copy(DC& dest, int x, int y) const;
    HDC MemoryDC() const { return memDC_; }
    HBITMAP Bitmap() const { return bitmap_; }
    bool IsRendered() const { return rendered_; }
    bool IsAnimated() const { return animated_; }
    bool IsRunning() const { return running_; }
    int FrameCount() const { return frameCount_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int CurrentFrame() const { return currentFrame_; }
    COLORREF BackgroundColor() const { return background_; }
    const std::vector<FrameRecord>& Frames() const { return frames_; }

    // How long a frame stays, in milliseconds, for the delay a GIF stores: too
    // short a delay (most viewers agree) plays at 100 ms.
    static DWORD FrameHoldMs(int delay) { return delay < 5 ? 100 : static_cast<DWORD>(delay) * 10; }

private:
    static DWORD AnimationThread(void* picture);
    void FrameLoop();
    void FreeSurface();

    uint64_t decodeLimit_ = kDefaultDecodeLimit;
    int jpegScale_ = 1;
    int frameCount_ = 0;
    int width_ = 0;
    int height_ = 0;
    COLORREF background_;
    std::atomic<int> currentFrame_{0};
    bool animated_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> exit_{false};
    bool rendered_ = false;
    HDC memDC_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ oldBitmap_ = 0;
    HANDLE thread_ = 0;
    HANDLE frameEvent_ = 0;  // manual reset; set only to cut a frame's wait short
    CDibImage image_;
    std::vector<FrameRecord> frames_;
    // The memory bitmap is drawn by the animation and copied by the owner.
    mutable std::mutex surface_;
};
