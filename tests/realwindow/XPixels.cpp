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
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
}
