/*
 * Shows the emulated screen surface in an SDL window and turns SDL events into stylus, key and
 * character calls on an InputSink. Open builds window, renderer and texture in that order, and the
 * destructor releases them in reverse. Present uploads changed pixels from the screen surface to
 * the texture and redraws the window from it. PumpInput and ReadBack go the other way, dividing
 * window pixels down to screen pixels, so both depend on the scale at which the window was made.
 */
#include "platform/gdi/Display.h"

#include <SDL.h>

#include <cstdlib>

// A null handle marks a stage Open did not reach, which lets the destructor clean up a half-built
// display.
struct SdlDisplay::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // True from a left press until its release; moves and releases outside that interval are not
    // reported.
    bool stylusDown = false;
    // Window pixels per screen pixel, kept at 1 or more because PumpInput divides by it.
    int scale = 1;
};

namespace {

// Virtual-key codes of the device.
constexpr UINT kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkControl = 0x11, kVkEscape = 0x1B, kVkSpace = 0x20;
constexpr UINT kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr UINT kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E, kVkF1 = 0x70;

} // namespace

// Letters, digits and function keys are mapped by offset, since SDL numbers each of these runs
// consecutively: SDLK_F5 is SDLK_F1 + 4 and gives 0x74. Letter keysyms are lower case while the
// result is the upper-case code, so SDLK_c gives 'C'. A result of 0 means the key has no mapping,
// and PumpInput drops it.
UINT VirtualKeyFromSdl(int key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return kVkF1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_DELETE: return kVkDelete;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    default: return 0;
    }
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(int scale, const std::string& title, std::string* error)
{
    // Every early return passes through here while the partly built display still exists, so the
    // SDL error text is copied before the destructor makes further SDL calls.
    auto fail = [&]() -> std::unique_ptr<SdlDisplay> {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    };
    // The window goes to the display the environment names. Left to itself SDL falls
    // back, when that display does not answer, to a driver with no window at all, and
    // the program would run where nobody can see it while saying it has a window.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // An empty variable counts as unset. With both displays named, SDL tries x11 first and
        // wayland second; with neither, no hint is given and SDL chooses.
        if (wayland && *wayland)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, x && *x ? "x11,wayland" : "wayland");
        else if (x && *x)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail();
    scale = scale < 1 ? 1 : scale;
    std::unique_ptr<SdlDisplay> d(new SdlDisplay);
    // Created only after SDL_InitSubSystem has succeeded, so a non-null impl_ also tells the
    // destructor that there is a subsystem reference to give back.
    d->impl_ = std::make_unique<Impl>();
    Impl& m = *d->impl_;
    m.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth * scale,
                                kScreenHeight * scale, 0);
    if (!m.window)
        return fail();
    m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (!m.renderer)
        return fail();
    // SDL reads this hint when a texture is created, so it has to come before SDL_CreateTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // nearest pixel: scaled pictures stay exact
    m.scale = scale;
    // The texture keeps the unscaled screen size, and SDL_RenderCopy stretches it to the window.
    // Its format has the same 32-bit 0x00RRGGBB layout as Surface, so rows upload without
    // conversion.
    m.texture = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                  kScreenHeight);
    if (!m.texture)
        return fail();
    // SDL_TEXTINPUT events, the source of OnChar, arrive only while text input is on.
    SDL_StartTextInput();
    d->Present();
    return d;
}

SdlDisplay::~SdlDisplay()
{
    if (!impl_)
        return;
    if (impl_->texture)
        SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer)
        SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window)
        SDL_DestroyWindow(impl_->window);
    // SDL counts references to a subsystem, so this undoes just the SDL_InitSubSystem call in
    // Open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A null rectangle means the whole screen. Otherwise it is clipped first: {-10, 5, 20, 15} becomes
// an area at (0, 5) of 20 x 10, and one wholly off screen returns without drawing.
void SdlDisplay::Present(const RECT* changed)
{
    SDL_Rect area{0, 0, kScreenWidth, kScreenHeight};
    if (changed) {
        const int left = std::max<int>(0, changed->left), top = std::max<int>(0, changed->top);
        const int right = std::min<int>(kScreenWidth, changed->right);
        const int bottom = std::min<int>(kScreenHeight, changed->bottom);
        if (left >= right || top >= bottom)
            return;
        area = SDL_Rect{left, top, right - left, bottom - top};
    }
    const Surface& s = *screen_;
    // The source pointer starts at the area's top-left pixel, but the pitch is that of a full
    // surface row in bytes, so narrow areas still step from row to row correctly.
    SDL_UpdateTexture(impl_->texture, &area, s.Row(area.y) + area.x, s.Width() * 4);
    // The whole texture is drawn even for a small change, because SDL does not promise that the
    // back buffer survives SDL_RenderPresent.
    SDL_RenderClear(impl_->renderer);
    SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
    SDL_RenderPresent(impl_->renderer);
}

// Drains the queue without waiting. Quitting is only reported to the sink, and events queued
// behind it are still delivered.
void SdlDisplay::PumpInput(InputSink& sink)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: sink.OnQuit(); break;
        // Window pixels to screen pixels.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                impl_->stylusDown = true;
                sink.OnStylusDown(e.button.x / impl_->scale, e.button.y / impl_->scale);
            }
            break;
        case SDL_MOUSEMOTION:
            if (impl_->stylusDown)
                sink.OnStylusMove(e.motion.x / impl_->scale, e.motion.y / impl_->scale);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press seen here, so the sink gets downs and ups in
            // pairs.
            if (e.button.button == SDL_BUTTON_LEFT && impl_->stylusDown) {
                impl_->stylusDown = false;
                sink.OnStylusUp(e.button.x / impl_->scale, e.button.y / impl_->scale);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (UINT vk = VirtualKeyFromSdl(e.key.keysym.sym))
                sink.OnKey(vk, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: {
            // UTF-8 to wide characters.
            const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*p) {
                uint32_t c = *p;
                // The lead byte gives the number of continuation bytes, and the mask below strips
                // its length bits. E4 B8 AD has two: 0x4 becomes 0x138, then 0x4E2D.
                int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
                c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
                ++p;
                // The terminating zero is not a continuation byte, so a sequence cut short ends
                // the loop inside the buffer; extra then stays above 0 and the character is
                // dropped.
                for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
                    c = (c << 6) | (*p & 0x3F);
                if (extra == 0)
                    sink.OnChar(static_cast<wchar_t>(c));
            }
            break;
        }
        default: break;
        }
    }
}

// Reads back what the renderer holds and shrinks it to screen size. On failure it returns false
// and leaves out untouched.
bool SdlDisplay::ReadBack(Surface& out) const
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    Surface full(w, h);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB888, full.Data(), w * 4) != 0)
        return false;
    Surface shot(kScreenWidth, kScreenHeight);
    const int sx = w / kScreenWidth, sy = h / kScreenHeight;
    if (sx < 1 || sy < 1)
        return false;
    // Takes the top-left pixel of each scaled block, enough because scaling is by nearest pixel:
    // at scale 2, screen pixel (3, 1) is read from (6, 2). The mask clears the unused top byte.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            shot.Row(y)[x] = full.At(x * sx, y * sy) & 0xFFFFFF;
    out = std::move(shot);
    return true;
}
