// The handheld's screen and the back ends that show it. The screen is one
// 480 x 640 surface that window DCs draw into. Headless: nothing is shown,
// screenshots are PNG files. SDL2: a window shows the same pixels, 1:1 or
// scaled; the mouse is the stylus and the keyboard gives keys.
#pragma once

#include "platform/gdi/Surface.h"

#include <memory>
#include <string>

inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 640;

// Where input from a person goes (the windows layer routes it to windows).
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void OnStylusDown(int x, int y) = 0; // screen pixels
    virtual void OnStylusMove(int x, int y) = 0; // only while down
    virtual void OnStylusUp(int x, int y) = 0;
    virtual void OnKey(UINT virtualKey, bool down) = 0;
    virtual void OnChar(wchar_t c) = 0; // typed text
    virtual void OnQuit() = 0;          // the window was closed
};

class Display {
public:
    virtual ~Display() = default;
    const std::shared_ptr<Surface>& Screen() const { return screen_; }
    // Shows the screen (or its changed part); headless does nothing.
    virtual void Present(const RECT* changed = nullptr) = 0;
    // Delivers pending input without waiting; headless has none.
    virtual void PumpInput(InputSink& sink) = 0;
    // The whole screen or a part of it as a PNG file.
    bool Screenshot(const std::string& path, const RECT* area = nullptr) const;

protected:
    Display();
    std::shared_ptr<Surface> screen_;
};

class HeadlessDisplay : public Display {
public:
    void Present(const RECT*) override {}
    void PumpInput(InputSink&) override {}
};

class SdlDisplay : public Display {
public:
    // Null (with the reason in *error) when no window can be opened.
    static std::unique_ptr<SdlDisplay> Open(int scale, const std::string& title, std::string* error = nullptr);
    ~SdlDisplay() override;
    void Present(const RECT* changed = nullptr) override;
    void PumpInput(InputSink& sink) override;
    // What the window shows, read back at screen size (for tests of the presenter).
    bool ReadBack(Surface& out) const;

private:
    SdlDisplay() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Maps an SDL key code to the device's virtual-key code (0 for keys it has none for).
UINT VirtualKeyFromSdl(int sdlKey);
