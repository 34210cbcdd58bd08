// Reads the pixels of an X window (Xlib kept apart: its names clash with the platform's).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XPixelReader {
public:
    // False from Open when the X server cannot be reached.
    bool Open(const std::string& display, unsigned long window);
    ~XPixelReader();
    // Rows of 0x00RRGGBB pixels from the window's top-left corner; false when it cannot be read now.
    bool Read(int width, int height, std::vector<uint32_t>& pixels);
    // Reads from another window of the same server from now on.
    void SetWindow(unsigned long window) { window_ = window; }

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};
