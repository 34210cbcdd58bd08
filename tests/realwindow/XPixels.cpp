#include "XPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// A window the pictures are read from may be gone for a moment: no X error ends the test.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool XPixelReader::Open(const std::string& display, unsigned long window)
{
    XSetErrorHandler(IgnoreXErrors);
    display_ = XOpenDisplay(display.c_str());
    window_ = window;
    return display_ != nullptr;
}

XPixelReader::~XPixelReader()
{
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

bool XPixelReader::Read(int width, int height, std::vector<uint32_t>& pixels)
{
    if (!display_)
        return false;
    XImage* image = XGetImage(static_cast<Display*>(display_), window_, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(static_cast<size_t>(width) * height);
    // The 24-bit screen's pixels as they lie, row by row: fast enough to catch a picture shown for a moment.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000u &&
                        image->green_mask == 0xFF00u && image->blue_mask == 0xFFu;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        if (direct) {
            const char* line = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
            const auto* in = reinterpret_cast<const uint32_t*>(line);
            for (int x = 0; x < width; ++x)
                row[x] = in[x] & 0xFFFFFFu;
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(image);
    return true;
}
