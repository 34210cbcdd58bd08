// Helpers of the drawing tests: a memory DC on a fresh bitmap, and pixel sets.
#pragma once

#include "platform/gdi/DC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using PixelSet = std::set<std::pair<int, int>>;

// A memory DC holding a width x height colour bitmap filled with `fill`.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
    {
        hdc_ = CreateCompatibleDC(0);
        bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
        dc_ = DcFromHandle(hdc_);
        old_ = dc_->SelectObject(bitmap_);
        surface_ = BitmapSurface(bitmap_);
        surface_->Fill(PixelFromColor(fill));
    }
    ~Canvas()
    {
        dc_->SelectObject(old_);
        DeleteDC(hdc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    DC& dc() { return *dc_; }
    HDC hdc() const { return hdc_; }
    Surface& surface() { return *surface_; }
    COLORREF at(int x, int y) const { return ColorFromPixel(surface_->At(x, y)); }

    // Pixels whose colour differs from `background`.
    PixelSet Changed(COLORREF background = RGB(255, 255, 255)) const
    {
        PixelSet s;
        for (int y = 0; y < surface_->Height(); ++y)
            for (int x = 0; x < surface_->Width(); ++x)
                if (surface_->At(x, y) != PixelFromColor(background))
                    s.insert({x, y});
        return s;
    }
    PixelSet WithColor(COLORREF color) const
    {
        PixelSet s;
        for (int y = 0; y < surface_->Height(); ++y)
            for (int x = 0; x < surface_->Width(); ++x)
                if (surface_->At(x, y) == PixelFromColor(color))
                    s.insert({x, y});
        return s;
    }

private:
    HDC hdc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
    DC* dc_ = nullptr;
    std::shared_ptr<Surface> surface_;
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    bool operator==(const Box&) const = default;
};
inline Box Bounds(const PixelSet& s)
{
    if (s.empty())
        return Box{};
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (auto [x, y] : s) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}
inline std::ostream& operator<<(std::ostream& o, const Box& b)
{
    return o << "[" << b.left << "," << b.top << " .. " << b.right << "," << b.bottom << "]";
}

// A deterministic, busy background so XOR results show.
inline void FillNoise(Surface& s, uint32_t seed = 12345)
{
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            s.Row(y)[x] = (seed >> 8) & 0xFFFFFF;
        }
}

// The standard output of a shell command (peer programs).
inline std::vector<uint8_t> RunCommand(const std::string& cmd)
{
    std::vector<uint8_t> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// Compares a picture with its committed golden PNG in tests/data/platform_gdi.
// PELAGOR_WRITE_GOLDEN=1 writes the picture instead (only after checking it by eye
// and by the pixel tests); a mismatch leaves the picture beside the test's temp files.
void ExpectMatchesGolden(const Surface& picture, const std::string& name);
// The same for the pictures of another subsystem, kept in tests/data/FOLDER.
void ExpectMatchesGoldenIn(const Surface& picture, const std::string& folder, const std::string& name);
